// The page for every user: valid HTML, as written and as its script leaves
// it; axe finds nothing at any window size; every control and pane is
// reached by keyboard, with a visible focus, and the keys follow the rule
// the page states; and the marks tell apart in greyscale. The memory as
// text and the contrast of every text are checked at every step of the
// walks (walk.test.js).
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { PNG } from 'pngjs';
import { expect, test, title } from './fixture.js';
import { framesDrawn, pageOf, sizes, snapshot } from './pages.js';
import { expectedAfter, expectedSteps } from './trace.js';

const axeSource = readFileSync(path.join(path.dirname(createRequire(import.meta.url).resolve('axe-core')),
  'axe.min.js'), 'utf8');
// The Nu HTML Checker, from npm, runs on Debian's Java: the package's own
// install script, which the tests' install never runs, would download one.
const vnuJar = String(createRequire(import.meta.url)('vnu-jar'));
const missingJava = () => (spawnSync('java', ['-version'], { stdio: 'ignore' }).error
  ? 'the Nu HTML Checker needs Java, which is not installed (apt-get install default-jre-headless)' : null);

// One case a page and window size, so that they run side by side.
// 'practice' is the 4 x 2 page in practice mode, a question asked. axe's
// script is the same in every engine, and a run of it takes seconds: each
// engine runs it at some of the sizes, and each size runs in one engine. Over
// the 8,323 trace lines of the 64 x 64 page, one run takes about half a
// minute in Chromium and Firefox and over four minutes in WebKitGTK, on an
// idle core: it runs at 1280 x 800 in Firefox.
const axeRuns = {
  '4x2': { chromium: [390, 1920], firefox: [800], webkitgtk: [1280] },
  '64x64': { chromium: [], firefox: [1280], webkitgtk: [] },
  practice: { chromium: [1280], firefox: [390], webkitgtk: [800] },
};
for (const [name, runs] of Object.entries(axeRuns)) {
  for (const [width, height] of sizes) {
    test(`${name} at ${width} x ${height}: axe finds no violation`, async ({ tab, engine }) => {
      const engines = Object.keys(runs).filter((e) => runs[e].includes(width));
      test.skip(!engines.includes(engine), engines.length ? `axe runs on ${name} at ${width} x ${height} in ${
        engines.map(title).join(' and ')}, one engine a size, to keep CI within its time` :
        `axe runs on ${name} in windows ${Object.values(runs).flat().sort((x, y) => x - y).join(', ')} px wide only, ` +
        'to keep CI within its time');
      test.setTimeout(600_000);
      const { url } = pageOf(name === 'practice' ? '4x2' : name);
      await tab.resize(width, height);
      if (name === 'practice') {
        await tab.goto(`${url}?practice#2`);
        await tab.press('ArrowRight');
      } else {
        await tab.goto(`${url}#20`);
      }
      // Past the page's own policy: through the driver, or Chromium's bypass.
      await tab.evaluate(axeSource);
      // Without a selector for every node checked, which takes axe most of
      // its time on 8,323 trace lines; the rules that fail are run again
      // with them, to say where.
      const violations = await tab.evaluate(async () => {
        const tags = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];
        const { violations: found } = await window.axe.run(document, { runOnly: { type: 'tag', values: tags },
          selectors: false, resultTypes: ['violations'] });
        if (found.length === 0) return [];
        const { violations: placed } = await window.axe.run(document, {
          runOnly: { type: 'rule', values: found.map((v) => v.id) }, resultTypes: ['violations'] });
        return placed.map((v) => `${v.id}: ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(', ')}`);
      });
      expect(violations).toEqual([]);
    });
  }
}

// Valid HTML, as the tool writes it and as the script leaves it: the Nu
// HTML Checker finds no error in the 4 x 2 page and a failed run's, nor in
// the DOM each holds at a step that shows many marks. Its warnings are not
// failures: it takes the style's and script's digests in the page's policy
// for wrong, as it does any inline text of more than one line, where every
// browser takes them; a saved DOM shows the styles the script set as
// attributes, which that policy refuses in markup but not from a script;
// and the handout, shown only in print, has a heading of its own.
test.describe('valid HTML', () => {
  // The DOM is the page's own script's output, the same in every engine.
  test.skip(({ engine }) => engine !== 'chromium', "the DOM the script leaves is checked as Chromium's");
  test('the Nu HTML Checker finds no error in the pages, as written and after a step', async ({ tab }, testInfo) => {
    const noJava = missingJava();
    if (noJava && process.env.ARRAYS_REQUIRE_BROWSERS) throw new Error(noJava);
    test.skip(Boolean(noJava), noJava);
    const checked = [];
    for (const [name, step] of [['4x2', '24.2'], ['allocation_5_fails', '5.2']]) {
      const { url } = pageOf(name);
      await tab.goto(`${url}#${step}`);
      await framesDrawn(tab);
      const saved = testInfo.outputPath(`${name} at ${step}.html`);
      writeFileSync(saved, await tab.evaluate(() => `<!DOCTYPE html>\n${document.documentElement.outerHTML}`));
      checked.push(fileURLToPath(url), saved);
    }
    // All in one start of Java, which takes most of the time.
    const { status, stdout, stderr } = spawnSync('java', ['-jar', vnuJar, '--errors-only', '--format', 'gnu',
      ...checked], { encoding: 'utf8' });
    expect(`${stdout}${stderr}`.split('\n').filter(Boolean), 'the errors found').toEqual([]);
    expect(status, "the checker's exit status").toBe(0);
  });
});

const line = async (tab) => (await snapshot(tab)).line;

test('Tab reaches every control and pane, each shows its focus, and the arrows step from each', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.resize(1280, 800);
  // A step whose caption links to no other line: a link is a stop of its own.
  await tab.goto(`${url}#1`);
  const reached = [];
  for (let k = 0; k < 21; ++k) {
    await tab.press('Tab');
    const focused = await tab.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      return { id: el.id, outline: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 2 };
    });
    reached.push(focused);
    const before = await line(tab);
    await tab.press('ArrowRight');
    expect(await line(tab), `→ with ${focused.id} focused`).toBe(before + 1);
    await tab.press('ArrowLeft');
  }
  // WebKitGTK's cases run one at a time (playwright.config.js), so that
  // its window has the keyboard focus and :focus matches.
  expect(await tab.evaluate(() => document.hasFocus()), 'the window has the keyboard focus').toBe(true);
  expect(reached.map(({ id }) => id)).toEqual(['trace', 'first', 'back', 'next', 'last', 'play', 'unprinted',
    'practice', 'lecture', 'caption', 'zoom-out', 'fit', 'zoom-in', 'frames-button', 'keys-button', 'marks', 'figure', 'map', 'one-block', 'source',
    'stack']);
  expect(reached.filter(({ outline }) => !outline).map(({ id }) => id), 'focused without an outline').toEqual([]);
});

test('in a focused pane, ↑ ↓ and Shift+← → scroll it, and ← → still step', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.resize(1280, 800);
  await tab.goto(`${url}#5`);
  // The picture, zoomed in, is a pane that scrolls both ways.
  for (let k = 0; k < 3; ++k) await tab.click('#zoom-in');
  const at = () => tab.evaluate(() => {
    const pane = document.getElementById('figure');
    return { focused: document.activeElement === pane, top: pane.scrollTop, left: pane.scrollLeft };
  });
  await tab.evaluate(() => document.getElementById('figure').focus());
  const step = await line(tab);
  const start = await at();
  expect(start.focused).toBe(true);
  for (let k = 0; k < 5; ++k) await tab.press('ArrowDown');
  await expect.poll(async () => (await at()).top, 'scrolled down by ↓').toBeGreaterThan(start.top);
  expect(await line(tab)).toBe(step);
  await tab.press('Shift+ArrowRight');
  await expect.poll(async () => (await at()).left, 'scrolled sideways by Shift+→').toBeGreaterThan(start.left);
  expect(await line(tab)).toBe(step);
  const scrolled = (await at()).left;
  await tab.press('Shift+ArrowLeft');
  await expect.poll(async () => (await at()).left, 'back by Shift+←').toBeLessThan(scrolled);
  expect(await line(tab)).toBe(step);
  await tab.press('ArrowRight');
  expect(await line(tab)).toBe(step + 1);
  expect((await at()).focused).toBe(true);
  // The rule is on the page.
  expect(await tab.evaluate(() => document.getElementById('keys').textContent)).toContain('wherever the focus is');
});

// A piece's box in greyscale, as luma per pixel, with the figure scrolled to
// put the piece at its top left, so that every step draws it in the same place.
async function greyPiece(tab, label, n, role) {
  await tab.evaluate((k) => {
    location.hash = `#${k}`;
  }, label);
  await expect.poll(() => line(tab)).toBe(n);
  const box = await tab.evaluate(async (name) => {
    const figure = document.getElementById('figure');
    const rect = document.querySelector(`#picture svg .piece[data-role="${name}"] rect:not(.halo)`);
    const from = figure.getBoundingClientRect();
    const at = rect.getBoundingClientRect();
    figure.scrollTo(Math.round(figure.scrollLeft + at.left - from.left - 8), Math.round(figure.scrollTop + at.top - from.top - 8));
    const r = rect.getBoundingClientRect();
    // Two frames, so that the screenshot shows this step's paint, not the last one's.
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    return { x: Math.ceil(r.left), y: Math.ceil(r.top), width: Math.floor(r.width) - 1, height: Math.floor(r.height) - 1,
      scale: devicePixelRatio };
  }, role);
  const png = PNG.sync.read(await tab.screenshot());
  const luma = [];
  for (let y = box.y; y < box.y + box.height; ++y) {
    for (let x = box.x; x < box.x + box.width; ++x) {
      const i = 4 * (Math.round(y * box.scale) * png.width + Math.round(x * box.scale));
      luma.push(0.2126 * png.data[i] + 0.7152 * png.data[i + 1] + 0.0722 * png.data[i + 2]);
    }
  }
  return luma;
}

// Pixels whose grey differs by at least a fifth of the range: a difference a
// reader sees, not a shade of colour that greyscale flattens.
const seenApart = (a, b) => a.filter((v, k) => Math.abs(v - b[k]) >= 51).length;

// Each piece in every state it passes through, told apart in greyscale from
// every other state of the same piece.
const greyCases = [
  { page: '4x2', piece: 'cell [1][1]', role: 'cell 1 1', states: [['not printed yet', ['allocated']],
    ['printed', ['allocated', 'shown']], ['written', ['allocated', 'shown', 'written']],
    ['read', ['allocated', 'shown', 'written', 'read']],
    ['given back', ['allocated', 'shown', 'written', 'read', 'released']]] },
  { page: '4x2', piece: 'slot 0', role: 'slot 0', states: [['the table not printed yet', ['allocated']],
    ['nullptr', ['allocated', 'shown']], ['holding row object 0', ['allocated', 'shown', 'set']],
    ['dangling', ['allocated', 'shown', 'set', 'dangling']], ['given back', ['allocated', 'shown', 'set', 'released']]] },
  { page: '4x2', piece: 'row 0', role: 'row 0', states: [['printed', ['allocated', 'shown', 'set']],
    ['being destroyed', ['allocated', 'shown', 'set', 'destroying']],
    ['its data dangling', ['allocated', 'shown', 'set', 'destroying', 'dangling']],
    ['given back', ['allocated', 'shown', 'set', 'released']]] },
  { page: '4x2', piece: 'array', role: 'a', states: [['being constructed', ['allocated']],
    ['constructed', ['allocated', 'shown']], ['being destroyed', ['allocated', 'shown', 'destroying']],
    ['its rows dangling', ['allocated', 'shown', 'destroying', 'dangling']],
    ['lifetime over', ['allocated', 'shown', 'ended', 'dangling']]] },
  { page: '1x2', piece: 'cell [0][1]', role: 'cell 0 1', states: [['written', ['allocated', 'shown', 'written']],
    ['taken back', ['allocated', 'shown', 'written', 'reclaimed']]] },
];

for (const { page, piece, role, states } of greyCases) {
  test(`in greyscale, ${page}'s ${piece} still shows: ${states.map(([state]) => state).join(', ')}`, async ({ tab }) => {
    const { lines, url } = pageOf(page);
    const run = expectedSteps(lines);
    await tab.resize(1280, 800);
    await tab.goto(url);
    const marksAt = (n) => [...(expectedAfter(lines, n, run).pieces.get(piece)?.marks ?? [])].sort().join(' ');
    // Each state where the step is not about the piece, where it has such a
    // step: a halo or `this` outline is no part of the state.
    const quiet = (n) => ![...run.steps[n - 1].focus, run.steps[n - 1].self].includes(piece);
    const images = [];
    for (const [state, marks] of states) {
      const at = (n) => marksAt(n) === [...marks].sort().join(' ');
      const first = run.steps.findIndex((_, k) => at(k + 1) && quiet(k + 1)) + 1 ||
        run.steps.findIndex((_, k) => at(k + 1)) + 1;
      expect(first, state).toBeGreaterThan(0);
      images.push({ state, n: first, luma: await greyPiece(tab, run.steps[first - 1].label, first, role) });
    }
    for (let a = 0; a < images.length; ++a) {
      for (let b = a + 1; b < images.length; ++b) {
        expect(seenApart(images[a].luma, images[b].luma), `${images[a].state} against ${images[b].state}`)
          .toBeGreaterThan(20);
      }
    }
    // The same state at a later quiet step draws the same: what differs above is the state.
    const repeated = images.map((image) => [image, run.steps.findIndex((_, k) => k + 1 > image.n && quiet(k + 1) &&
      quiet(image.n) && marksAt(k + 1) === marksAt(image.n)) + 1]).find(([image, later]) => later > image.n);
    expect(repeated, 'a state drawn again at a later step').toBeTruthy();
    const [image, later] = repeated;
    expect(seenApart(image.luma, await greyPiece(tab, run.steps[later - 1].label, later, role)),
      `step ${image.n} against ${later}`).toBe(0);
  });
}

// The legend's marks as a reader without colour sees them: no two alike.
test('in greyscale, no two marks of the legend look alike', async ({ tab }) => {
  await tab.resize(1280, 800);
  await tab.goto(pageOf('4x2').url);
  await tab.click('#marks');
  const swatches = await tab.evaluate(async () => {
    // Every line of the legend at once, rather than scrolled through, and
    // magnified, so that each pattern is drawn in whole pixels, not blurred
    // into a grey that hides what it is.
    Object.assign(document.getElementById('legend').style, { maxHeight: 'none', position: 'fixed', left: 0, top: 0,
      width: '600px', transform: 'scale(2)', transformOrigin: '0 0', background: '#fff', zIndex: 10 });
    await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    // The halo is drawn outside the swatch's box: 3 px of it each way, 6 magnified. The
    // two regions are no marks: the picture names them in words.
    return [...document.querySelectorAll('#legend svg.swatch:not(.region-stack):not(.region-heap)')].map((swatch) => {
      const r = swatch.getBoundingClientRect();
      return { name: swatch.classList[1], x: Math.round(r.left) - 6, y: Math.round(r.top) - 6,
        width: Math.round(r.width) + 12, height: Math.round(r.height) + 12, scale: devicePixelRatio };
    });
  });
  expect(swatches.length, 'the legend shown').toBeGreaterThan(10);
  const png = PNG.sync.read(await tab.screenshot());
  // Compared over the widest swatch's width: past a narrower one's edge, white.
  const widest = Math.max(...swatches.map((swatch) => swatch.width));
  const grey = ({ x, y, width, height, scale }) => {
    const luma = [];
    for (let dy = 0; dy < height; ++dy) {
      for (let dx = 0; dx < widest; ++dx) {
        const i = 4 * (Math.round((y + dy) * scale) * png.width + Math.round((x + dx) * scale));
        luma.push(dx < width ? 0.2126 * png.data[i] + 0.7152 * png.data[i + 1] + 0.0722 * png.data[i + 2] : 255);
      }
    }
    return luma;
  };
  const images = swatches.map((swatch) => ({ name: swatch.name, luma: grey(swatch) }));
  const alike = [];
  for (let a = 0; a < images.length; ++a) {
    for (let b = a + 1; b < images.length; ++b) {
      const apart = seenApart(images[a].luma, images[b].luma);
      if (apart < 20) alike.push(`${images[a].name} and ${images[b].name}: ${apart} pixels apart`);
    }
  }
  expect(alike, 'marks that look alike in greyscale').toEqual([]);
});
