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

// What the page shows now, read off the DOM in one go.
function snapshot(page) {
  return page.evaluate(() => {
    const classes = (el) => ({
      shown: el.classList.contains('shown') && getComputedStyle(el).visibility === 'visible',
      written: el.classList.contains('written'),
      read: el.classList.contains('read'),
      destroying: el.classList.contains('destroying'),
      released: el.classList.contains('released'),
    });
    const texts = (el) => [...el.querySelectorAll('text')].map((t) => t.textContent);
    const headFill = (el) => getComputedStyle(el.querySelector('rect.head')).fill;
    const current = [...document.querySelectorAll('#trace li')].findIndex((li) => li.classList.contains('current'));
    return {
      line: current + 1,
      currents: document.querySelectorAll('#trace li.current').length,
      hash: location.hash,
      caption: document.getElementById('caption').textContent,
      table: classes(document.querySelector('.piece.table')),
      // As drawn: the table's head beside the heads of the rows released.
      tableHeadFill: headFill(document.querySelector('.piece.table')),
      releasedRowHeadFills: [...document.querySelectorAll('.piece.row.released')].map(headFill),
      ending: classes(document.querySelector('.piece.ending')),
      rows: [...document.querySelectorAll('.piece.row')].map((el) => ({ texts: texts(el), ...classes(el) })),
      cells: [...document.querySelectorAll('.piece.cell')].map((el) => ({ texts: texts(el), ...classes(el) })),
    };
  });
}

// One comparison a line: what the page shows against what the trace has shown
// so far. A piece not yet printed is checked only for being hidden.
function checkAgainstTrace(seen, lines, n) {
  const want = expectedAfter(lines, n);
  const hiddenUnless = (piece, printed, view) => (printed ? view : { shown: false });
  const shownView = (piece) => (piece.shown ? piece : { shown: false });
  const seenView = {
    line: seen.line,
    currents: seen.currents,
    table: seen.table,
    ending: seen.ending.shown,
    rows: seen.rows.map((row) => shownView({ texts: row.texts, shown: row.shown, released: row.released })),
    cells: seen.cells.map((cell) =>
      shownView({ texts: cell.texts.slice(0, 2), shown: cell.shown, written: cell.written, read: cell.read,
        released: cell.released })),
  };
  const wantView = {
    line: n,
    currents: 1,
    table: { shown: true, written: false, read: false, ...want.table },
    ending: want.ending,
    rows: seen.rows.map((row, r) => hiddenUnless(row, want.rows[r], {
      texts: [`Array1D row ${r}`, want.rows[r]?.address], shown: true, released: want.rows[r]?.released,
    })),
    cells: seen.cells.map((cell) => {
      const printed = want.cells.get(cell.texts[0]);
      return hiddenUnless(cell, printed, {
        texts: [cell.texts[0], printed?.address], shown: true, written: printed?.written, read: printed?.read,
        released: printed?.released,
      });
    }),
  };
  expect(seenView, `at line ${n}`).toEqual(wantView);
  // A table given back is drawn like the rows given back before it.
  if (want.table.released) {
    for (const fill of seen.releasedRowHeadFills) expect(seen.tableHeadFill, `the table's head at line ${n}`).toBe(fill);
  }
  expect(seen.caption.length, `the caption at line ${n}`).toBeGreaterThan(20);
  // Every piece the trace has printed is on the page.
  expect(seen.cells.filter((c) => c.shown).length, `cells at line ${n}`).toBe(want.cells.size);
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
