// Printed, the page is a storyboard: the PDF each engine prints is read back
// with poppler's tools, to count its pages and frames and to find every
// frame's line and caption whole on one page.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { expect, test } from './fixture.js';
import { pageOf } from './pages.js';
import { expectedSteps } from './trace.js';

const missingPoppler = (() => {
  try {
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    return null;
  } catch {
    return "poppler-utils' pdftotext is not installed (apt-get install poppler-utils)";
  }
})();

const flat = (text) => text.replace(/\s+/g, ' ').trim();

// Whether a page's words hold the text's words, in order, in either of the
// ways poppler reads them (below). It reads the two columns of a frame, its
// words and its picture, into each other, so other words may come between;
// and a word broken where a line wraps comes as its two parts.
function holds(page, text) {
  const wanted = flat(text).split(' ');
  return page.some((words) => {
    let k = 0;
    for (let w = 0; w < words.length && k < wanted.length; ++w) {
      if (words[w] === wanted[k]) {
        k += 1;
      } else if (wanted[k].startsWith(words[w]) && words[w + 1] === wanted[k].slice(words[w].length)) {
        k += 1;
        w += 1;
      }
    }
    return k === wanted.length;
  });
}

// Each page's words, read from a printed PDF twice: in poppler's reading
// order, which may set a frame's address or the program's line numbers
// apart as a column of their own, and line by line across the page as laid
// out, which may put a picture's words between the two parts of a broken
// word. Ligatures (a Firefox PDF's "ﬁ") come as their letters.
function pagesOf(pdf, file) {
  writeFileSync(file, pdf);
  const count = Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  return Array.from({ length: count }, (_, k) => [[], ['-layout']].map((how) => flat(execFileSync('pdftotext',
    [...how, '-f', String(k + 1), '-l', String(k + 1), file, '-'], { encoding: 'utf8' }).normalize('NFKC')).split(' ')));
}

// How near each page's ink comes to the paper's edges, in mm: the least of
// its four margins, from the pages drawn in grey at 36 dpi.
function leastMargins(file) {
  const grey = execFileSync('pdftoppm', ['-gray', '-r', '36', file], { maxBuffer: 1 << 26 });
  const header = /^P5\s+(\d+)\s+(\d+)\s+255\s/;
  const margins = [];
  for (let at = 0; at < grey.length;) {
    const [head, w, h] = header.exec(grey.toString('latin1', at, at + 40));
    const [width, height] = [Number(w), Number(h)];
    const start = at + head.length;
    const inked = (x, y) => grey[start + y * width + x] < 200;
    let [left, right, top, bottom] = [width, -1, height, -1];
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        if (!inked(x, y)) continue;
        [left, right, top, bottom] = [Math.min(left, x), Math.max(right, x), Math.min(top, y), Math.max(bottom, y)];
      }
    }
    const mm = 25.4 / 36;
    margins.push(right < 0 ? Infinity : Math.min(left, width - 1 - right, top, height - 1 - bottom) * mm);
    at = start + width * height;
  }
  return margins;
}

// Each frame as the page printed it: its words, its picture (whole, by its
// view of the live picture, or said to be cut) and the size its text printed
// at, and how many of the map's pieces and gaps it shows against how many
// pieces its step's caption names.
const readFrames = () => {
  const band = document.querySelector('#picture svg.band');
  const natural = `0 0 ${band.getAttribute('width')} ${[...document.querySelectorAll('#picture svg.band')]
    .reduce((sum, b) => sum + Number(b.getAttribute('height')), 0)}`;
  return [...document.querySelectorAll('#storyboard .frame')].map((frame) => {
    const svg = frame.querySelector('.frame-picture');
    const view = svg.getAttribute('viewBox');
    return {
      step: frame.dataset.step,
      place: frame.querySelector('figcaption b').textContent,
      line: frame.querySelector('figcaption code').textContent,
      caption: frame.querySelector('.frame-text p').textContent,
      drawn: frame.querySelectorAll('.frame-picture .piece').length,
      whole: view === natural,
      saysCut: Boolean(frame.querySelector('.frame-note')),
      textPt: view ? (12 * Number(svg.getAttribute('width')) / Number(view.split(' ')[2])) * 72 / 96 : 0,
      mapShown: frame.querySelectorAll('.frame-map li:not([hidden])').length,
      named: (document.getElementById('s' + frame.dataset.step).dataset.map ?? '').split(' ').filter(Boolean).length,
    };
  });
};

// Each frame's picture as the print style draws it, measured: the page's
// print rules put in force on the screen, at an A4 page's width, the
// narrower paper's, for as long as it takes to measure. Whether it lies
// within its frame's padding, and whether its pieces are drawn at the size
// its attributes ask or smaller. And the marks the printed key shows.
const drawnFrames = () => {
  const rules = [...document.styleSheets].flatMap((sheet) => [...sheet.cssRules])
    .filter((rule) => rule instanceof CSSMediaRule && rule.media.mediaText === 'print');
  for (const rule of rules) rule.media.mediaText = 'all';
  document.body.style.width = '190mm';
  try {
    const key = [...document.querySelectorAll('#legend li')].filter((item) => getComputedStyle(item).display !== 'none')
      .map((item) => [...item.childNodes].filter((node) => node.nodeName !== 'svg').map((node) => node.textContent)
        .join(''));
    const frames = [...document.querySelectorAll('#storyboard .frame')].map((frame) => {
      const svg = frame.querySelector('.frame-picture');
      const style = getComputedStyle(frame);
      const outer = frame.getBoundingClientRect();
      const inner = { top: outer.top + parseFloat(style.borderTopWidth) + parseFloat(style.paddingTop),
        right: outer.right - parseFloat(style.borderRightWidth) - parseFloat(style.paddingRight),
        bottom: outer.bottom - parseFloat(style.borderBottomWidth) - parseFloat(style.paddingBottom) };
      const at = svg.getBoundingClientRect();
      const asked = Number(svg.getAttribute('width')) / svg.viewBox.baseVal.width;
      return { place: frame.querySelector('figcaption b').textContent,
        inside: at.top >= inner.top - 0.5 && at.bottom <= inner.bottom + 0.5 && at.right <= inner.right + 0.5,
        scale: svg.getScreenCTM().a / asked };
    });
    return { key, frames };
  } finally {
    document.body.style.removeProperty('width');
    for (const rule of rules) rule.media.mediaText = 'print';
  }
};

// The steps a teacher needs in the handout, from the trace alone: the first
// slot left dangling; the line of the first row object between two blocks;
// in a failed run, throw; and main's handler; in a failed read, its line.
function keySteps(lines) {
  const { steps } = expectedSteps(lines);
  const label = (text) => steps.find((step) => step.text === text)?.label;
  const hex = (line) => BigInt('0x' + line.split(' ').pop());
  const rows = [];
  let elements = [];
  for (const line of lines.slice(1)) {
    if (line.startsWith('[1] ')) elements.push(hex(line));
    else if (line.startsWith('[2] ')) {
      rows.push({ object: hex(line), block: elements });
      elements = [];
    }
  }
  // The first slot left dangling: row 0 released, not a failed new giving
  // back row 0's object.
  const dangling = steps.find((step) => step.text === 'delete row 0' && step.code[0] === 'delete rows[r]')?.label;
  // A read out of range: the line that says so.
  const wanted = [dangling, label('throw;'), label("main's catch"), label('Out of index range')];
  const between = rows.findIndex((row, r) => r > 0 && row.block.length && (() => {
    const [low, high] = [rows[r - 1].block[0], row.block[0]].sort((a, b) => (a < b ? -1 : 1));
    return low + 4n * BigInt(row.block.length) <= row.object && row.object < high;
  })());
  // The printed lines that start [2]: the table's, then each row object's.
  if (between > 0) wanted.push(steps.filter((step) => step.text.startsWith('[2] '))[between + 1].label);
  return wanted.filter(Boolean);
}

// Each run on one paper size an engine, in turn: every run printed on A4 and
// on Letter, and every engine printing on both. Firefox, which idles most of
// a second over each page it prints, prints the four runs a handout is most
// often made of; Chromium prints the others on both sizes.
const runs = ['4x2', '3x5', '2x1', 'allocation_7_fails', '64x64', 'allocation_6_fails', 'allocation_3_fails'];
const inChromiumAlone = new Set(['3x5', 'allocation_7_fails', '64x64']);
// The runs whose every picture prints whole: 2 x 1's read of [1][1] is out
// of index range, and three allocations fail. Only 64 x 64's are too large.
const allWhole = new Set(['4x2', '3x5', '2x1', 'allocation_7_fails', 'allocation_6_fails', 'allocation_3_fails']);
runs.forEach((name, k) => {
  for (const format of ['A4', 'Letter']) {
    test(`${name}, printed on ${format}: two frames or more a page, none split, each with its line, caption and ` +
      'whole picture, then the key to the marks and the program', 
      async ({ tab, engine }, testInfo) => {
        test.skip(engine === 'webkitgtk', 'WebKitWebDriver 2.50 has no print command');
        const inTurn = k % 2 === 0 ? { chromium: 'A4', firefox: 'Letter' } : { chromium: 'Letter', firefox: 'A4' };
        if (inChromiumAlone.has(name)) {
          test.skip(engine !== 'chromium', `${name} prints in Chromium alone, on A4 and on Letter, to keep CI within its time`);
        } else {
          test.skip(format !== inTurn[engine], `${name} prints on ${inTurn.chromium} in Chromium and on ` +
            `${inTurn.firefox} in Firefox, to keep CI within its time; the runs before and after it the other way round`);
        }
        if (missingPoppler && process.env.ARRAYS_REQUIRE_BROWSERS) throw new Error(missingPoppler);
        test.skip(Boolean(missingPoppler), missingPoppler);
        test.setTimeout(180_000);
        await tab.goto(pageOf(name).url);
        const frames = await tab.evaluate(readFrames);
        expect(frames.length).toBeGreaterThanOrEqual(name === 'allocation_3_fails' ? 5 : name === '2x1' || name.includes('fails') ? 6 : 11);
        if (name === '64x64') {
          await tab.goto(pageOf('4x2').url);
          expect(frames.length, 'as many frames as the 4 x 2 run').toBe((await tab.evaluate(readFrames)).length);
          await tab.goto(pageOf(name).url);
        }
        const pages = pagesOf(await tab.pdf({ format }), testInfo.outputPath('page.pdf'));
        // Margins a printer can print within and a reader can hold the paper by.
        const margins = leastMargins(testInfo.outputPath('page.pdf'));
        expect(margins.length, 'the pages drawn').toBe(pages.length);
        for (const [page, margin] of margins.entries()) {
          expect(margin, `page ${page + 1}'s least margin, in mm`).toBeGreaterThanOrEqual(9);
        }
        // Drawn as it was printed.
        for (const frame of await tab.evaluate(readFrames)) expect(frame.drawn, frame.place).toBeGreaterThan(0);
        // The pictures as drawn: within their frames, none smaller than its size says.
        const drawn = await tab.evaluate(drawnFrames);
        for (const frame of drawn.frames) {
          expect({ inside: frame.inside, scale: frame.scale > 0.995 }, `${frame.place}'s picture as drawn`)
            .toEqual({ inside: true, scale: true });
        }
        // Each picture whole, or drawn at 7 pt around the step's pieces and
        // said to be so; the map beside each frame whose caption names it;
        // and the steps a teacher needs among the frames.
        const printed = await tab.evaluate(readFrames);
        for (const frame of printed) {
          expect({ whole: frame.whole || frame.saysCut, text: frame.textPt >= 6.98 }, `${frame.place}'s picture`)
            .toEqual({ whole: true, text: true });
          if (allWhole.has(name)) expect(frame.whole, `${frame.place}'s picture whole`).toBe(true);
          expect(frame.mapShown >= frame.named, `${frame.place}: the map's pieces its caption names`).toBe(true);
        }
        // A frame that shows the map, where any step's caption names its
        // pieces: in some failed runs none does.
        const { program, mapNamed } = await tab.evaluate(() => ({
          program: [...document.querySelectorAll('.frame-program h2, .frame-program code')].map((line) =>
            (line.dataset.line ? line.dataset.line + ' ' : '') + line.textContent).join(' '),
          mapNamed: Boolean(document.querySelector('#trace li[data-map]')),
        }));
        if (mapNamed) expect(printed.filter((frame) => frame.named > 0).length, 'frames that show the map').toBeGreaterThan(0);
        const shown = printed.map((frame) => frame.step);
        for (const step of keySteps(pageOf(name).lines)) expect(shown, `step ${step} among the frames`).toContain(step);
        const pageOfFrame = frames.map((frame) => {
          const head = flat(frame.place);
          const found = pages.findIndex((page) => page.some((words) => words.join(' ').includes(head)));
          expect(found, `"${head}" printed`).toBeGreaterThanOrEqual(0);
          expect(holds(pages[found], `${head} ${frame.line} ${frame.caption}`),
            `the line and caption of "${head}" whole on its page`).toBe(true);
          return found;
        });
        // In order, two to a page but the last: each 120 mm (125 after the
        // first page's two) of the page's 259 mm (Letter) or 277 mm (A4), so
        // no page but the last is a third empty.
        expect([...pageOfFrame].sort((a, b) => a - b)).toEqual(pageOfFrame);
        const last = pageOfFrame[pageOfFrame.length - 1];
        for (let page = 0; page < last; ++page) {
          expect(pageOfFrame.filter((p) => p === page).length, `frames on page ${page + 1}`).toBeGreaterThanOrEqual(2);
        }
        if (name === '4x2' && format === 'A4') expect(last + 1, "the frames' pages").toBeLessThanOrEqual(7);
        // Then the key to the marks, on the last frame's page or the next,
        // and the program, numbered, on the pages after it to the end.
        const { key } = drawn;
        // Poppler reads the key's two columns into each other: each mark's words apart.
        const keyPage = pages.findIndex((page, at) => at >= last && holds(page, 'What the marks mean'));
        expect(keyPage - last, "the key on the last frame's page or the next").toBeGreaterThanOrEqual(0);
        expect(keyPage - last).toBeLessThanOrEqual(1);
        for (const mark of key) expect(holds(pages[keyPage], mark), `"${mark}" in the key`).toBe(true);
        const after = pages.slice(keyPage + 1);
        expect(holds([0, 1].map((how) => after.flatMap((page) => page[how])), 'The program, as it ran ' + program),
          'the program, numbered').toBe(true);
      });
  }
});

// The teacher's choice: ?frames= in the address, and the list behind
// Choose frames, which writes its choice back into the address.
test('the frames chosen by ?frames= or by the list are the ones printed, in the run\'s order', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.resize(1280, 800);
  const framesNow = () => tab.evaluate(() => ({
    steps: [...document.querySelectorAll('#storyboard .frame')].map((frame) => frame.dataset.step),
    count: document.querySelector('#storyboard .frame-count').textContent,
    address: new URLSearchParams(location.search).get('frames'),
  }));
  await tab.goto(`${url}?frames=24.2,14,99.9,x#14`);
  expect(await framesNow()).toEqual({ steps: ['14', '24.2'], count: '2 frames', address: '24.2,14,99.9,x' });
  await tab.click('#frames-button');
  const boxes = await tab.evaluate(() => [...document.querySelectorAll('#frames input:checked')].map((box) => box.value));
  expect(boxes).toEqual(['14', '24.2']);
  await tab.evaluate(() => document.querySelector('#frames input[value="3.1"]').click());
  expect(await framesNow()).toEqual({ steps: ['3.1', '14', '24.2'], count: '3 frames', address: '3.1,14,24.2' });
  await tab.evaluate(() => document.querySelector('#frames input[value="24.2"]').click());
  expect(await framesNow()).toEqual({ steps: ['3.1', '14'], count: '2 frames', address: '3.1,14' });
  await tab.click('#frames-default');
  const keyFrames = (await framesNow()).steps;
  expect(keyFrames.length, 'the key steps again').toBeGreaterThanOrEqual(11);
  // A choice the address keeps opens the same frames again.
  await tab.reload();
  expect((await framesNow()).steps).toEqual(keyFrames);
});
