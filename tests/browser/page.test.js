// Steps through pages of real runs and checks, at every line, the picture
// against the trace: the pieces drawn, written, read and released; and the
// source and the stack against gdb's.
import { expect, test } from './fixture.js';
import { checkAgainstTrace, expectNoProblems, files, pageOf, runs, sleep, snapshot, stackFiles } from './pages.js';

const playText = (tab) => tab.evaluate(() => document.getElementById('play').textContent);

for (const run of runs) {
  test.describe(run.name, () => {
    let lines;
    let url;
    test.beforeAll(() => {
      ({ lines, url } = files(run));
    });

    test('every line, with the keys, matches the trace', async ({ tab }, testInfo) => {
      await tab.goto(url);
      checkAgainstTrace(await snapshot(tab), lines, 1);
      for (let n = 2; n <= lines.length; ++n) {
        await tab.press('ArrowRight');
        checkAgainstTrace(await snapshot(tab), lines, n);
      }
      await tab.press('ArrowRight'); // past the end: stays
      checkAgainstTrace(await snapshot(tab), lines, lines.length);
      for (let n = lines.length - 1; n >= 1; --n) {
        await tab.press('ArrowLeft');
        checkAgainstTrace(await snapshot(tab), lines, n);
      }
      await tab.press('End');
      checkAgainstTrace(await snapshot(tab), lines, lines.length);
      await tab.press('Home');
      checkAgainstTrace(await snapshot(tab), lines, 1);
      await expectNoProblems(tab, testInfo);
    });

    test('every line, by #N, matches the trace and survives a reload', async ({ tab }, testInfo) => {
      for (let n = 1; n <= lines.length; ++n) {
        await tab.goto(`${url}#${n}`);
        checkAgainstTrace(await snapshot(tab), lines, n);
      }
      await tab.goto(`${url}#${lines.length}`);
      await tab.evaluate(() => {
        location.hash = '#1';
      });
      await expect.poll(async () => (await snapshot(tab)).line).toBe(1);
      await tab.reload();
      checkAgainstTrace(await snapshot(tab), lines, 1);
      await tab.goto(`${url}#${lines.length + 5}`);
      checkAgainstTrace(await snapshot(tab), lines, lines.length);
      await expectNoProblems(tab, testInfo);
    });

    test('buttons, clicks on the trace and play/pause move the line', async ({ tab }, testInfo) => {
      await tab.goto(url);
      const line = async () => (await snapshot(tab)).line;
      await tab.click('#last');
      expect(await line()).toBe(lines.length);
      await tab.click('#first');
      expect(await line()).toBe(1);
      if (lines.length > 1) {
        await tab.click('#next');
        expect(await line()).toBe(2);
        await tab.click('#back');
        expect(await line()).toBe(1);
        await tab.click(`#trace li:nth-child(${lines.length})`);
        checkAgainstTrace(await snapshot(tab), lines, lines.length);
        expect((await snapshot(tab)).hash).toBe(`#${lines.length}`);

        // Play from the end starts again from line 1, and runs on by itself.
        await tab.click('#play');
        await expect.poll(() => playText(tab)).toBe('pause');
        await expect.poll(line, { timeout: 10_000 }).toBeGreaterThan(1);
        await tab.click('#play');
        await expect.poll(() => playText(tab)).toBe('play');
        const paused = await line();
        await sleep(1000);
        expect(await line()).toBe(paused);

        // Space toggles play, even with a button focused.
        await tab.press('Home');
        await tab.press(' ');
        await expect.poll(() => playText(tab)).toBe('pause');
        await expect.poll(line, { timeout: 10_000 }).toBeGreaterThan(1);
        await tab.press(' ');
        await expect.poll(() => playText(tab)).toBe('play');
        // Played from two lines before the end, it stops there by itself.
        if (lines.length > 3) {
          await tab.click(`#trace li:nth-child(${lines.length - 2})`);
          await tab.click('#play');
          await expect.poll(line, { timeout: 10_000 }).toBe(lines.length);
          await expect.poll(() => playText(tab)).toBe('play');
        }
      }
      await expectNoProblems(tab, testInfo);
    });
  });
}

// Loaded once, then moved by its address's #N, as a reader following a link would.
test('a 64 x 64 page steps correctly', async ({ tab }, testInfo) => {
  // Reading 4,224 pieces off the page takes WebKitGTK a while on two busy cores.
  test.setTimeout(300_000);
  const { lines, url } = pageOf('64x64');
  await tab.goto(url);
  checkAgainstTrace(await snapshot(tab), lines, 1);
  for (const n of [100, 4161, 4162, 8258, 8260, lines.length]) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, n);
    await expect.poll(() => tab.evaluate(() => Array.prototype.indexOf.call(document.querySelectorAll('#trace li'),
      document.querySelector('#trace li.current')) + 1), { timeout: 30_000 }).toBe(n);
    checkAgainstTrace(await snapshot(tab), lines, n);
  }
  await tab.press('ArrowLeft');
  checkAgainstTrace(await snapshot(tab), lines, lines.length - 1);
  await expectNoProblems(tab, testInfo);
});

// The source and the stack at every line, against what gdb saw while the
// program printed that line: the pages of the stack tests, made from the trace
// printed under gdb.
const stackRuns = ['4x2', '3x5', '1x2', '4x1', '0x2', '4x0', 'allocation_2_fails', 'allocation_5_fails',
  'allocation_8_fails'];
for (const name of stackRuns) {
  test(`${name}: the statement and the stack at every line are gdb's`, async ({ tab }, testInfo) => {
    const { records, url } = stackFiles(name);
    await tab.goto(url);
    for (let n = 1; n <= records.length; ++n) {
      if (n > 1) await tab.press('ArrowRight');
      const seen = await tab.evaluate(() => ({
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
    await expectNoProblems(tab, testInfo);
  });
}
