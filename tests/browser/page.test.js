// Steps through pages of real runs and checks, at every step, printed or
// not, the picture against the trace: the pieces drawn, written, read, given
// back and ended; and the source and the stack against gdb's.
import { expect, test } from './fixture.js';
import { blockLines, checkAgainstTrace, expectNoProblems, files, gdbFiles, mapState, pageOf, pictureState, runs,
  sleep, snapshot, traceLineState } from './pages.js';
import { expectedSteps } from './trace.js';

const playText = (tab) => tab.evaluate(() => document.getElementById('play').textContent);

for (const run of runs) {
  test.describe(run.name, () => {
    let lines;
    let url;
    let expected;
    let total;
    test.beforeAll(() => {
      ({ lines, url } = files(run));
      expected = expectedSteps(lines);
      total = expected.steps.length;
    });

    test('every step, with the keys, matches the trace', async ({ tab }, testInfo) => {
      await tab.goto(url);
      checkAgainstTrace(await snapshot(tab), lines, 1, expected);
      for (let n = 2; n <= total; ++n) {
        await tab.press('ArrowRight');
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
      }
      await tab.press('ArrowRight'); // past the end: stays
      checkAgainstTrace(await snapshot(tab), lines, total, expected);
      for (let n = total - 1; n >= 1; --n) {
        await tab.press('ArrowLeft');
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
      }
      await tab.press('End');
      checkAgainstTrace(await snapshot(tab), lines, total, expected);
      await tab.press('Home');
      checkAgainstTrace(await snapshot(tab), lines, 1, expected);
      await expectNoProblems(tab, testInfo);
    });

    if (!run.every) return;

    test('every step, by #N and #N.k, matches the trace and survives a reload', async ({ tab }, testInfo) => {
      // Opened at a step: the first, the first not printed after a line, and the last.
      const opened = [1, expected.steps.findIndex((s) => !s.printed && s.label !== '0.1') + 1, total];
      const line = async () => (await snapshot(tab)).line;
      for (const n of opened.filter((k) => k > 0)) {
        await tab.goto(`${url}#${expected.steps[n - 1].label}`);
        await expect.poll(line).toBe(n);
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
      }
      // Moved to every step by its address, as a link within the page would.
      for (let n = total; n >= 1; --n) {
        await tab.evaluate((label) => {
          location.hash = `#${label}`;
        }, expected.steps[n - 1].label);
        await expect.poll(line).toBe(n);
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
        expect((await snapshot(tab)).hash).toBe(`#${expected.steps[n - 1].label}`);
      }
      await tab.goto(`${url}#${lines.length}`);
      await tab.evaluate(() => {
        location.hash = '#1';
      });
      const lineOne = expected.steps.findIndex((s) => s.label === '1') + 1;
      await expect.poll(line).toBe(lineOne);
      await tab.reload();
      checkAgainstTrace(await snapshot(tab), lines, lineOne, expected);
      // Past the last printed line: that line, and its address at once.
      await tab.goto(`${url}#${lines.length + 5}`);
      const lastLine = expected.steps.findIndex((s) => s.label === String(lines.length)) + 1;
      await expect.poll(line).toBe(lastLine);
      checkAgainstTrace(await snapshot(tab), lines, lastLine, expected);
      expect((await snapshot(tab)).hash).toBe(`#${lines.length}`);
      // Past the last step not printed after a line: that line.
      await tab.goto(`${url}#1.99`);
      await expect.poll(line).toBe(lineOne);
      checkAgainstTrace(await snapshot(tab), lines, lineOne, expected);
      expect((await snapshot(tab)).hash).toBe('#1');
      await expectNoProblems(tab, testInfo);
    });

    test('the steps not printed are set apart, and one control hides them', async ({ tab }, testInfo) => {
      await tab.goto(url);
      const seen = () => tab.evaluate(() => ({
        pressed: document.getElementById('unprinted').getAttribute('aria-pressed'),
        visible: [...document.querySelectorAll('#trace li')].filter((li) => li.getClientRects().length > 0).length,
        printed: document.querySelectorAll('#trace li:not(.unprinted)').length,
        numbers: document.querySelector('#trace .numbers').textContent.split('\n').filter(Boolean).length,
        indented: [...document.querySelectorAll('#trace li.unprinted')].every((li) =>
          parseFloat(getComputedStyle(li).paddingLeft) > parseFloat(getComputedStyle(
            document.querySelector('#trace li:not(.unprinted)')).paddingLeft)),
      }));
      const shown = await seen();
      expect(shown).toEqual({ pressed: 'false', visible: total, printed: lines.length, numbers: lines.length,
        indented: true });
      // Hidden while at a step not printed: the page goes to the line it follows.
      const unprintedAt = expected.steps.findIndex((s) => !s.printed && s.label !== '0.1') + 1;
      await tab.goto(`${url}#${expected.steps[unprintedAt - 1].label}`);
      await tab.click('#unprinted');
      const hidden = await seen();
      expect(hidden).toEqual({ pressed: 'true', visible: lines.length, printed: lines.length, numbers: lines.length,
        indented: true });
      const before = expected.steps.slice(0, unprintedAt).map((s, k) => (s.printed ? k + 1 : 0)).filter(Boolean).pop();
      checkAgainstTrace(await snapshot(tab), lines, before, expected);
      // → and ← then step through the printed lines only, as the trace prints them.
      const printedSteps = expected.steps.flatMap((s, k) => (s.printed ? [k + 1] : []));
      await tab.press('Home');
      for (const [k, n] of printedSteps.entries()) {
        if (k > 0) await tab.press('ArrowRight');
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
      }
      await tab.press('ArrowLeft');
      if (printedSteps.length > 1) checkAgainstTrace(await snapshot(tab), lines, printedSteps.at(-2), expected);
      await tab.click('#unprinted');
      expect(await seen()).toEqual(shown);
      await tab.press('ArrowRight');
      const next = printedSteps.length > 1 ? printedSteps.at(-2) + 1 : printedSteps[0] + 1;
      checkAgainstTrace(await snapshot(tab), lines, Math.min(next, total), expected);
      await expectNoProblems(tab, testInfo);
    });

    test('buttons, clicks on the trace and play/pause move the step', async ({ tab }, testInfo) => {
      await tab.goto(url);
      const line = async () => (await snapshot(tab)).line;
      await tab.click('#last');
      expect(await line()).toBe(total);
      await tab.click('#first');
      expect(await line()).toBe(1);
      await tab.click('#next');
      expect(await line()).toBe(2);
      await tab.click('#back');
      expect(await line()).toBe(1);
      await tab.click(`#trace li:nth-child(${total})`);
      checkAgainstTrace(await snapshot(tab), lines, total, expected);
      // The address follows once the learner stays on the step, but never
      // overrides an address the learner went to meanwhile.
      await expect.poll(async () => (await snapshot(tab)).hash).toBe(`#${expected.steps[total - 1].label}`);
      await tab.evaluate((label) => new Promise((resolve) => {
        document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true }));
        // Sent to another step, whose hashchange comes only once the address
        // is due: the order a browser may run the two in.
        history.pushState(null, '', `#${label}`);
        setTimeout(() => {
          window.dispatchEvent(new HashChangeEvent('hashchange'));
          setTimeout(resolve, 100);
        }, 500);
      }), expected.steps[1].label);
      expect(await line()).toBe(2);
      expect((await snapshot(tab)).hash).toBe(`#${expected.steps[1].label}`);

      // Play from the end starts again from the first step, and runs on by itself.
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
      // Played from two steps before the end, it stops there by itself.
      await tab.click(`#trace li:nth-child(${total - 2})`);
      await tab.click('#play');
      await expect.poll(line, { timeout: 10_000 }).toBe(total);
      await expect.poll(() => playText(tab)).toBe('play');
      await expectNoProblems(tab, testInfo);
    });
  });
}

// Loaded once, then moved by its address's #N or #N.k, as a reader following a link would.
test('a 64 x 64 page steps correctly', async ({ tab }, testInfo) => {
  // Reading 4,224 pieces off the page takes WebKitGTK a while on two busy cores.
  test.setTimeout(300_000);
  const { lines, url } = pageOf('64x64');
  const expected = expectedSteps(lines);
  const total = expected.steps.length;
  const index = (label) => expected.steps.findIndex((s) => s.label === label) + 1;
  const expectLineInPlace = async (when) => {
    const state = await tab.evaluate(traceLineState);
    expect(state.inView, `the current line in view, ${when}`).toBe(true);
    expect(Math.abs(state.offset), `line ${state.number} level with its number, ${when}`).toBeLessThan(2);
  };
  await tab.resize(1280, 800);
  await tab.goto(url);
  checkAgainstTrace(await snapshot(tab), lines, 1, expected);
  for (const label of ['1.2', '66', '4096.2', '4162', '8260.2', expected.steps[total - 1].label]) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    const n = index(label);
    await expect.poll(() => tab.evaluate(() => Array.prototype.indexOf.call(document.querySelectorAll('#trace li'),
      document.querySelector('#trace li.current')) + 1), { timeout: 30_000 }).toBe(n);
    checkAgainstTrace(await snapshot(tab), lines, n, expected);
    // Too large to fit at a readable size: at the smallest readable scale, its piece in view.
    const picture = await tab.evaluate(pictureState);
    expect(picture.scale * 12, `text size at step ${label}`).toBeGreaterThanOrEqual(10);
    expect(picture.scale * 12, `text size at step ${label}`).toBeLessThan(10.1);
    expect(picture.focusInView, `the piece of step ${label} in view`).toBe(true);
    // The map, too long for its pane, keeps it in view too.
    const map = await tab.evaluate(mapState);
    if (map) expect(map.inView, `${map.role}, of step ${label}, in view on the map`).toBe(true);
    else expect(expected.steps[n - 1].focus[0], `step ${label}'s piece, not on the map`).toMatch(/^(array|ending|slot)/);
    await expectLineInPlace(`step ${label}`);
  }
  await tab.press('ArrowLeft');
  checkAgainstTrace(await snapshot(tab), lines, total - 1, expected);
  // Most of the trace is drawn only as it comes into view: with the steps not
  // printed hidden and shown again, and after long jumps, each line stays
  // level with its number, and the current one in view.
  await tab.click('#unprinted');
  await expectLineInPlace('steps not printed hidden');
  for (const key of ['Home', 'End']) {
    await tab.press(key);
    await expectLineInPlace(`hidden, after ${key}`);
  }
  await tab.click('#unprinted');
  await expectLineInPlace('steps not printed shown again');
  for (const label of ['4096.2', '66']) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    await expect.poll(() => tab.evaluate(traceLineState).then((state) => state.number)).toBe(`${label.split('.')[0]}.`);
    await expectLineInPlace(`shown again, step ${label}`);
  }
  // Hidden, and shown again between the next two frames.
  await tab.evaluate(() => new Promise((resolve) => {
    document.getElementById('unprinted').click();
    requestAnimationFrame(() => setTimeout(() => {
      document.getElementById('unprinted').click();
      resolve();
    }));
  }));
  for (const label of ['8000', '4096.2']) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    await expect.poll(() => tab.evaluate(traceLineState).then((state) => state.number)).toBe(`${label.split('.')[0]}.`);
    await expectLineInPlace(`hidden and shown again at once, step ${label}`);
  }
  // The one block, drawn in runs of whole lines, reads on unbroken at every
  // width and zoom: each line holds as many cells as the first, the last no
  // more, each cell after the one before; and the step's cell is in view.
  const frames = () => tab.evaluate(() => new Promise((resolve) => {
    requestAnimationFrame(() => requestAnimationFrame(() => resolve()));
  }));
  await tab.evaluate(() => {
    location.hash = '#4162';
  });
  await expect.poll(() => tab.evaluate(traceLineState).then((state) => state.number)).toBe('4162.');
  for (const [when, button] of [['at 1280 x 800'], ['zoomed in', '#zoom-in'], ['zoomed out', '#zoom-out'],
    ['zoomed out again', '#zoom-out'], ['fitted again', '#fit'], ['at 1920 x 1080']]) {
    if (button) await tab.click(button);
    if (when === 'at 1920 x 1080') await tab.resize(1920, 1080);
    await frames();
    const block = await tab.evaluate(blockLines);
    expect(block.inOrder, `the one block's cells in order, ${when}`).toBe(true);
    expect(block.counts.slice(0, -1).every((count) => count === block.counts[0]) &&
      block.counts.at(-1) <= block.counts[0], `cells on each line of the one block, ${when}: ${block.counts}`).toBe(true);
    expect(block.focusInView, `the step's cell in the one block's view, ${when}`).toBe(true);
  }
  await expectNoProblems(tab, testInfo);
});

// The statement and the stack at every step, printed or not, against what
// gdb saw as the program printed that line or called the allocator: the
// pages of the gdb tests, made from the trace printed under gdb. A step that
// happens only when the block's allocation was the one that failed has gdb's
// record only when it was.
const gdbRuns = ['4x2', '3x5', '1x2', '0x2', '4x0', '4x2.allocation_3_fails', '4x2.allocation_4_fails',
  'given_4x2.allocation_9_fails', '3x2.allocation_6_fails'];
for (const name of gdbRuns) {
  test(`${name}: the statement and the stack at every step are gdb's`, async ({ tab }, testInfo) => {
    const { records, url } = gdbFiles(name);
    await tab.goto(url);
    const steps = await tab.evaluate(() => [...document.querySelectorAll('#trace li')].map((li) => ({
      printed: !li.classList.contains('unprinted'), call: li.dataset.call || null, case: li.dataset.case || null })));
    const events = records.values();
    let blockFailed = null;
    for (let n = 1; n <= steps.length; ++n) {
      if (n > 1) await tab.press('ArrowRight');
      const step = steps[n - 1];
      const skipped = step.case === 'if-block-failed' && blockFailed === false;
      if (!step.printed && (!step.call || skipped)) continue;
      const record = events.next().value;
      expect(record, `gdb's record of step ${n}`).toBeTruthy();
      if (step.case === 'may-fail') blockFailed = record.address !== null;
      const seen = await tab.evaluate(() => ({
        frames: [...document.querySelectorAll('#stack > li[data-file]')].map((li) => ({
          function: li.dataset.function, file: li.dataset.file, line: Number(li.dataset.line), text: li.textContent,
        })),
        located: [...document.querySelectorAll('[aria-current="location"]')].map((el) => ({
          file: el.dataset.file, line: Number(el.dataset.line),
        })),
      }));
      const { frames } = record;
      expect(seen.frames.map(({ function: f, file, line }) => ({ function: f, file, line })), `step ${n}`)
        .toEqual(frames.map(({ function: f, file, line }) => ({ function: f, file, line })));
      expect(seen.located, `the statement at step ${n}`).toEqual([{ file: frames[0].file, line: frames[0].line }]);
      frames.forEach((frame, depth) => {
        for (const [value, number] of Object.entries(frame.values)) {
          const shown = seen.frames[depth].text;
          expect(shown.includes(`${value} = ${number}`) || shown.includes(`${value} = not in the trace`),
            `step ${n}, ${frame.function}: ${value} = ${number} in "${shown}"`).toBe(true);
        }
      });
    }
    expect(events.next().done, 'every record of gdb is a step of the page').toBe(true);
    await expectNoProblems(tab, testInfo);
  });
}
