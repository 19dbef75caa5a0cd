// Steps through pages of real runs and checks, at every line, the picture
// against the trace: the pieces drawn, written, read and released.
import { test, expect } from '@playwright/test';
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { expectedAfter, parseTrace } from './trace.js';

const build = path.resolve(process.env.ARRAYS_BUILD || new URL('../../build', import.meta.url).pathname);

// Each page was written by the build's own array_layout, from the trace its own
// program printed, when that build's tests ran.
const runs = [
  { name: '4x2', preset: 'default', test: 'layout.4x2' },
  { name: '1x2', preset: 'default', test: 'layout.1x2' },
  { name: '4x0', preset: 'default', test: 'layout.4x0' },
  { name: '0x2', preset: 'default', test: 'layout.0x2' },
  { name: 'failed allocation', preset: 'default', test: 'layout.allocation_7_fails' },
  { name: '32-bit', preset: 'linux32', test: 'layout.4x2' },
  { name: 'CRLF', preset: 'windows32', test: 'layout.4x2' },
];

function files(run) {
  const base = path.join(build, run.preset, 'tests', run.test);
  for (const file of [base + '.trace', base + '.html']) {
    if (!existsSync(file)) {
      throw new Error(`${file} is missing: run cmake --workflow --preset ${run.preset === 'default' ? 'test' : run.preset}`);
    }
  }
  return { trace: readFileSync(base + '.trace', 'latin1'), url: pathToFileURL(base + '.html').href };
}

// Fails the test on any console error, page error or request beyond the page itself.
function watch(page, url) {
  const problems = [];
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  page.on('request', (request) => {
    if (request.url().split('#')[0] !== url) problems.push(`request: ${request.url()}`);
  });
  return problems;
}

// What the page shows now, read off the DOM in one go: each piece drawn, by
// name, with its marks and the texts a reader sees in it; the current line,
// the lines marked as matching it, and the caption.
function snapshot(page) {
  return page.evaluate(() => {
    const markNames = ['allocated', 'shown', 'written', 'read', 'destroying', 'released'];
    const pieces = {};
    const focus = [];
    const self = [];
    for (const el of document.querySelectorAll('#picture .piece')) {
      const kind = [...el.classList].find((c) => ['array', 'table', 'ending', 'slot', 'row', 'cell'].includes(c));
      const texts = [...el.querySelectorAll('text')].filter((t) => getComputedStyle(t).display !== 'none')
        .map((t) => t.textContent);
      const first = el.querySelector('text').textContent;
      const name = { slot: `slot ${first.slice(1, -1)}`, row: `row ${first.split(' ').pop()}`, cell: `cell ${first}` }[kind]
        || kind;
      if (el.classList.contains('focus')) focus.push(name);
      if (el.classList.contains('this')) self.push(name);
      if (getComputedStyle(el).visibility !== 'visible') continue;
      pieces[name] = { marks: markNames.filter((m) => el.classList.contains(m)), texts };
    }
    const items = [...document.querySelectorAll('#trace li')];
    const headFill = (el) => getComputedStyle(el.querySelector('rect.head')).fill;
    return {
      line: items.findIndex((li) => li.classList.contains('current')) + 1,
      currents: document.querySelectorAll('#trace li.current').length,
      stepAttribute: items.findIndex((li) => li.getAttribute('aria-current') === 'step') + 1,
      matches: items.flatMap((li, k) => (li.classList.contains('match') ? [k + 1] : [])),
      hash: location.hash,
      caption: document.getElementById('caption').textContent,
      pieces,
      focus,
      self,
      // As drawn: the table's head beside the heads of the rows released.
      tableHeadFill: headFill(document.querySelector('.piece.table')),
      releasedRowHeadFills: [...document.querySelectorAll('.piece.row.released')].map(headFill),
    };
  });
}

// One comparison a line: what the page shows against what the trace has shown so far.
function checkAgainstTrace(seen, lines, n) {
  const want = expectedAfter(lines, n);
  const wantPieces = {};
  for (const [name, { marks, texts }] of want.pieces) {
    wantPieces[name] = { marks: ['allocated', 'shown', 'written', 'read', 'destroying', 'released'].filter((m) =>
      marks.has(m)), texts: texts ?? seen.pieces[name]?.texts };
  }
  expect({ line: seen.line, currents: seen.currents, step: seen.stepAttribute, pieces: seen.pieces },
    `at line ${n}`).toEqual({ line: n, currents: 1, step: n, pieces: wantPieces });
  expect(seen.focus.sort(), `the pieces line ${n} is about`).toEqual([...want.focus].sort());
  expect(seen.self, `what this points to at line ${n}`).toEqual(want.self);
  expect(seen.matches, `the lines matching line ${n}`).toEqual(want.matches);
  expect(seen.caption.length, `the caption at line ${n}`).toBeGreaterThan(20);
  // A table given back is drawn like the rows given back before it.
  if (want.pieces.get('table').marks.has('released')) {
    for (const fill of seen.releasedRowHeadFills) expect(seen.tableHeadFill, `the table's head at line ${n}`).toBe(fill);
  }
}

for (const run of runs) {
  test.describe(run.name, () => {
    let lines;
    let url;
    test.beforeAll(() => {
      const made = files(run);
      lines = parseTrace(made.trace);
      url = made.url;
    });

    test('every line, with the keys, matches the trace', async ({ page }) => {
      const problems = watch(page, url);
      await page.goto(url);
      checkAgainstTrace(await snapshot(page), lines, 1);
      for (let n = 2; n <= lines.length; ++n) {
        await page.keyboard.press('ArrowRight');
        checkAgainstTrace(await snapshot(page), lines, n);
      }
      await page.keyboard.press('ArrowRight'); // past the end: stays
      checkAgainstTrace(await snapshot(page), lines, lines.length);
      for (let n = lines.length - 1; n >= 1; --n) {
        await page.keyboard.press('ArrowLeft');
        checkAgainstTrace(await snapshot(page), lines, n);
      }
      await page.keyboard.press('End');
      checkAgainstTrace(await snapshot(page), lines, lines.length);
      await page.keyboard.press('Home');
      checkAgainstTrace(await snapshot(page), lines, 1);
      expect(problems).toEqual([]);
    });

    test('every line, by #N, matches the trace and survives a reload', async ({ page }) => {
      const problems = watch(page, url);
      for (let n = 1; n <= lines.length; ++n) {
        await page.goto(`${url}#${n}`);
        checkAgainstTrace(await snapshot(page), lines, n);
      }
      await page.goto(`${url}#${lines.length}`);
      await page.evaluate(() => {
        location.hash = '#1';
      });
      await expect.poll(async () => (await snapshot(page)).line).toBe(1);
      await page.reload();
      checkAgainstTrace(await snapshot(page), lines, 1);
      await page.goto(`${url}#${lines.length + 5}`);
      checkAgainstTrace(await snapshot(page), lines, lines.length);
      expect(problems).toEqual([]);
    });

    test('buttons, clicks on the trace and play/pause move the line', async ({ page }) => {
      const problems = watch(page, url);
      await page.goto(url);
      const line = async () => (await snapshot(page)).line;
      await page.click('#last');
      expect(await line()).toBe(lines.length);
      await page.click('#first');
      expect(await line()).toBe(1);
      if (lines.length > 1) {
        await page.click('#next');
        expect(await line()).toBe(2);
        await page.click('#back');
        expect(await line()).toBe(1);
        await page.click(`#trace li:nth-child(${lines.length})`);
        checkAgainstTrace(await snapshot(page), lines, lines.length);
        expect((await snapshot(page)).hash).toBe(`#${lines.length}`);

        // Play from the end starts again from line 1, and runs on by itself.
        await page.click('#play');
        await expect(page.locator('#play')).toHaveText('pause');
        await expect.poll(line, { timeout: 10_000 }).toBeGreaterThan(1);
        await page.click('#play');
        await expect(page.locator('#play')).toHaveText('play');
        const paused = await line();
        await page.waitForTimeout(1000);
        expect(await line()).toBe(paused);

        // Space toggles play, even with a button focused.
        await page.keyboard.press('Home');
        await page.keyboard.press(' ');
        await expect(page.locator('#play')).toHaveText('pause');
        await expect.poll(line, { timeout: 10_000 }).toBeGreaterThan(1);
        await page.keyboard.press(' ');
        await expect(page.locator('#play')).toHaveText('play');
        // Played from two lines before the end, it stops there by itself.
        if (lines.length > 3) {
          await page.click(`#trace li:nth-child(${lines.length - 2})`);
          await page.click('#play');
          await expect.poll(line, { timeout: 10_000 }).toBe(lines.length);
          await expect(page.locator('#play')).toHaveText('play');
        }
      }
      expect(problems).toEqual([]);
    });
  });
}

test('a 64 x 64 page steps correctly, and how long a step takes', async ({ page }) => {
  const made = files({ preset: 'default', test: 'layout.64x64' });
  const lines = parseTrace(made.trace);
  const problems = watch(page, made.url);
  for (const n of [1, 100, 4161, 4162, 8258, 8260, lines.length]) {
    await page.goto(`${made.url}#${n}`);
    checkAgainstTrace(await snapshot(page), lines, n);
  }
  await page.goto(`${made.url}#4000`);
  const times = await page.evaluate(async () => {
    const frame = () => new Promise((resolve) => requestAnimationFrame(() => resolve()));
    const result = [];
    for (let k = 0; k < 40; ++k) {
      await frame();
      const start = performance.now();
      document.dispatchEvent(new KeyboardEvent('keydown', { key: k % 2 ? 'ArrowLeft' : 'ArrowRight' }));
      document.body.getBoundingClientRect();
      await frame();
      result.push(performance.now() - start);
    }
    return result.sort((a, b) => a - b);
  });
  const bytes = readFileSync(new URL(made.url)).length;
  console.log(`64 x 64 page: ${bytes} bytes; one step, to the next frame: median ${times[20].toFixed(1)} ms, ` +
    `slowest ${times[times.length - 1].toFixed(1)} ms`);
  expect(problems).toEqual([]);
});

// The source and the stack at every line, against what gdb saw while the
// program printed that line: the pages of the stack tests, made from the trace
// printed under gdb.
const stackRuns = ['4x2', '3x5', '1x2', '4x1', '0x2', '4x0', 'allocation_2_fails', 'allocation_5_fails',
  'allocation_8_fails'];
for (const name of stackRuns) {
  test(`${name}: the statement and the stack at every line are gdb's`, async ({ page }) => {
    const base = path.join(build, 'default', 'tests', `stack.${name}`);
    for (const file of [base + '.records', base + '.html']) {
      if (!existsSync(file)) throw new Error(`${file} is missing: run cmake --workflow --preset test, with gdb`);
    }
    const records = readFileSync(base + '.records', 'utf8').trim().split('\n').map((line) => JSON.parse(line));
    const url = pathToFileURL(base + '.html').href;
    const problems = watch(page, url);
    await page.goto(url);
    for (let n = 1; n <= records.length; ++n) {
      if (n > 1) await page.keyboard.press('ArrowRight');
      const seen = await page.evaluate(() => ({
        frames: [...document.querySelectorAll('#stack > li')].map((li) => ({
          function: li.dataset.function, file: li.dataset.file, line: Number(li.dataset.line), text: li.textContent,
        })),
        located: [...document.querySelectorAll('[aria-current="location"]')].map((el) => ({
          file: el.dataset.file, line: Number(el.dataset.line),
        })),
      }));
      const frames = records[n - 1].frames;
      expect(seen.frames.map(({ function: f, file, line }) => ({ function: f, file, line })), `line ${n}`)
        .toEqual(frames.map(({ function: f, file, line }) => ({ function: f, file, line })));
      expect(seen.located, `the statement at line ${n}`).toEqual([{ file: frames[0].file, line: frames[0].line }]);
      frames.forEach((frame, depth) => {
        for (const [value, number] of Object.entries(frame.values)) {
          const shown = seen.frames[depth].text;
          expect(shown.includes(`${value} = ${number}`) || shown.includes(`${value} = not in the trace`),
            `line ${n}, ${frame.function}: ${value} = ${number} in "${shown}"`).toBe(true);
        }
      });
    }
    expect(problems).toEqual([]);
  });
}

// At 1280 x 800, at every line of the 4 x 2 run, the page itself does not
// scroll, and the current line, its statement, the piece it is about and the
// caption are all in view, the caption whole in its box.
test('4x2 at 1280 x 800: everything a line is about is in view', async ({ page }) => {
  await page.setViewportSize({ width: 1280, height: 800 });
  const { url } = files({ preset: 'default', test: 'layout.4x2' });
  const trace = parseTrace(files({ preset: 'default', test: 'layout.4x2' }).trace);
  await page.goto(url);
  for (let n = 1; n <= trace.length; ++n) {
    if (n > 1) await page.keyboard.press('ArrowRight');
    const view = await page.evaluate(() => {
      // Within the window and within the visible part of the pane that holds it.
      const inView = (el, pane) => {
        const r = el.getBoundingClientRect();
        const p = pane.getBoundingClientRect();
        return r.top >= Math.max(0, p.top) - 1 && r.bottom <= Math.min(innerHeight, p.bottom) + 1 &&
          r.left >= Math.max(0, p.left) - 1 && r.right <= Math.min(innerWidth, p.right) + 1;
      };
      const caption = document.getElementById('caption');
      const focus = document.querySelector('#picture .focus rect');
      return {
        pageScrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth,
        line: inView(document.querySelector('#trace li.current'), document.getElementById('trace')),
        statement: inView(document.querySelector('[aria-current="location"]'), document.getElementById('source')),
        piece: focus !== null && inView(focus, document.getElementById('figure')),
        caption: inView(caption, document.body),
        captionFits: caption.scrollHeight <= caption.clientHeight,
      };
    });
    expect(view, `line ${n}`).toEqual({ pageScrolls: false, line: true, statement: true, piece: true, caption: true,
      captionFits: true });
  }
});
