// Printed, the page is a storyboard: the PDF each engine prints is read back
// with poppler's tools, to count its pages and frames and to find every
// frame's line and caption whole on one page.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import { expect, test } from './fixture.js';
import { pageOf } from './pages.js';

const missingPoppler = (() => {
  try {
    execFileSync('pdftotext', ['-v'], { stdio: 'ignore' });
    return null;
  } catch {
    return "poppler-utils' pdftotext is not installed (apt-get install poppler-utils)";
  }
})();

const flat = (text) => text.replace(/\s+/g, ' ').trim();

// Whether a page's words hold the text's words, in order. Poppler reads the
// two columns of a frame, its words and its picture, into each other, so
// other words may come between; and a word broken where a line wraps comes
// as its two parts.
function holds(words, text) {
  const wanted = flat(text).split(' ');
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
}

// Each page's words, read from a printed PDF in poppler's reading order,
// ligatures (a Firefox PDF's "ﬁ") as their letters.
function pagesOf(pdf, file) {
  writeFileSync(file, pdf);
  const count = Number(/^Pages:\s+(\d+)/m.exec(execFileSync('pdfinfo', [file], { encoding: 'utf8' }))[1]);
  return Array.from({ length: count }, (_, k) => flat(execFileSync('pdftotext',
    ['-f', String(k + 1), '-l', String(k + 1), file, '-'], { encoding: 'utf8' }).normalize('NFKC')).split(' '));
}

const readFrames = () => [...document.querySelectorAll('#storyboard .frame')].map((frame) => ({
  place: frame.querySelector('figcaption b').textContent,
  line: frame.querySelector('figcaption code').textContent,
  caption: frame.querySelector('.frame-text p').textContent,
  drawn: frame.querySelectorAll('.frame-picture .piece').length,
}));

// Each run on one paper size an engine, in turn: every run printed on A4 and
// on Letter, and every engine printing on both.
const runs = ['4x2', '3x5', '2x1', 'allocation_7_fails', '64x64'];
runs.forEach((name, k) => {
  for (const format of ['A4', 'Letter']) {
    test(`${name}, printed on ${format}: three frames or more a page, none split, each with its line and caption`,
      async ({ tab, engine }, testInfo) => {
        test.skip(engine === 'webkitgtk', 'WebKitWebDriver 2.50 has no print command');
        const inTurn = k % 2 === 0 ? { chromium: 'A4', firefox: 'Letter' } : { chromium: 'Letter', firefox: 'A4' };
        test.skip(format !== inTurn[engine], `${name} prints on ${inTurn.chromium} in Chromium and on ` +
          `${inTurn.firefox} in Firefox, to keep CI within its time; the runs before and after it the other way round`);
        if (missingPoppler && process.env.ARRAYS_REQUIRE_BROWSERS) throw new Error(missingPoppler);
        test.skip(Boolean(missingPoppler), missingPoppler);
        test.setTimeout(180_000);
        await tab.goto(pageOf(name).url);
        const frames = await tab.evaluate(readFrames);
        expect(frames.length).toBeGreaterThanOrEqual(name === '2x1' || name.includes('fails') ? 6 : 11);
        if (name === '64x64') {
          await tab.goto(pageOf('4x2').url);
          expect(frames.length, 'as many frames as the 4 x 2 run').toBe((await tab.evaluate(readFrames)).length);
          await tab.goto(pageOf(name).url);
        }
        const pages = pagesOf(await tab.pdf({ format }), testInfo.outputPath('page.pdf'));
        // Drawn as it was printed.
        for (const frame of await tab.evaluate(readFrames)) expect(frame.drawn, frame.place).toBeGreaterThan(0);
        if (name === '4x2' && format === 'A4') expect(pages.length).toBeLessThanOrEqual(6);
        const pageOfFrame = frames.map((frame) => {
          const head = flat(frame.place);
          const found = pages.findIndex((words) => words.join(' ').includes(head));
          expect(found, `"${head}" printed`).toBeGreaterThanOrEqual(0);
          expect(holds(pages[found], `${head} ${frame.line} ${frame.caption}`),
            `the line and caption of "${head}" whole on its page`).toBe(true);
          return found;
        });
        // In order, three or more to a page but the last.
        expect([...pageOfFrame].sort((a, b) => a - b)).toEqual(pageOfFrame);
        for (let page = 0; page < pages.length - 1; ++page) {
          expect(pageOfFrame.filter((p) => p === page).length, `frames on page ${page + 1}`).toBeGreaterThanOrEqual(3);
        }
        expect(pages.length).toBe(pageOfFrame[pageOfFrame.length - 1] + 1);
      });
  }
});
