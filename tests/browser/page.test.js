// The largest page, 64 x 64, loaded once, then moved by its address's #N
// or #N.k to sampled steps, as a reader following a link would: each step
// checked against the trace, with its piece in view at the smallest readable
// scale, on the map too, and the trace's lines level with their numbers as
// parts of it are drawn only in view. Every step of the smaller pages is
// walked in walk.test.js.
import { expect, test } from './fixture.js';
import { blockLineProblems, blockLines, checkAgainstTrace, expectNoProblems, framesDrawn, mapState, pageOf, pictureState, snapshot,
  traceLineState } from './pages.js';
import { expectedSteps } from './trace.js';

test('a 64 x 64 page steps correctly', async ({ tab, engine }, testInfo) => {
  // Reading 4,224 pieces off the page takes WebKitGTK a while on two busy cores.
  test.setTimeout(300_000);
  const { lines, url } = pageOf('64x64');
  const expected = expectedSteps(lines);
  const total = expected.steps.length;
  // How long a jump may take to show: a WebKitGTK step of this page and the
  // read of it take seconds on two busy cores.
  const waited = { timeout: 60_000 };
  const index = (label) => expected.steps.findIndex((s) => s.label === label) + 1;
  const expectLineInPlace = async (when) => {
    let state;
    await expect.poll(async () => (state = await tab.evaluate(traceLineState)).drawn,
      { ...waited, message: `the current line's number drawn, ${when}` }).toBe(true);
    expect(state.inView, `the current line in view, ${when}`).toBe(true);
    expect(Math.abs(state.offset), `line ${state.number} level with its number, ${when}`).toBeLessThan(2);
  };
  await tab.resize(1280, 800);
  // Light enough to open on a phone: the picture draws what is in or near
  // sight, and the load holds the page still for no longer than a learner
  // would wait for a first click to answer. Counted in Chromium, the engine
  // phones mostly run, whose tracing tells each task's time on its thread.
  if (engine === 'chromium') {
    const tasks = await tab.loadTasks(url);
    expect(tasks.length, 'the tasks of the load traced').toBeGreaterThan(0);
    const elements = await tab.evaluate(() => document.getElementsByTagName('*').length);
    expect(elements, 'the elements of the 64 x 64 page once open').toBeLessThanOrEqual(40_000);
    expect(Math.max(...tasks), 'the longest task of the 64 x 64 page\'s load, in ms of its thread').toBeLessThanOrEqual(200);
  } else {
    await tab.goto(url);
  }
  checkAgainstTrace(await snapshot(tab), lines, 1, expected);
  for (const label of ['1.2', '66', '4096.2', '4162', '8260.2', expected.steps[total - 1].label]) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    const n = index(label);
    await expect.poll(() => tab.evaluate(() => Array.prototype.indexOf.call(document.querySelectorAll('#trace li'),
      document.querySelector('#trace li.current')) + 1), waited).toBe(n);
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
    await expect.poll(() => tab.evaluate(traceLineState).then((state) => state.number), waited).toBe(`${label.split('.')[0]}.`);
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
    await expect.poll(() => tab.evaluate(traceLineState).then((state) => state.number), waited).toBe(`${label.split('.')[0]}.`);
    await expectLineInPlace(`hidden and shown again at once, step ${label}`);
  }
  // The one block, a row to a line, wrapped at whole cells, at every width
  // and zoom; each cell after the one before; and the step's cell in view.
  await tab.evaluate(() => {
    location.hash = '#4162';
  });
  await expect.poll(() => tab.evaluate(traceLineState).then((state) => state.number), waited).toBe('4162.');
  for (const [when, button] of [['at 1280 x 800'], ['zoomed in', '#zoom-in'], ['zoomed out', '#zoom-out'],
    ['zoomed out again', '#zoom-out'], ['fitted again', '#fit'], ['at 1920 x 1080']]) {
    if (button) await tab.click(button);
    if (when === 'at 1920 x 1080') await tab.resize(1920, 1080);
    await framesDrawn(tab);
    const block = await tab.evaluate(blockLines);
    expect(block.inOrder, `the one block's cells in order, ${when}`).toBe(true);
    expect(blockLineProblems(block, 64), `the one block's lines, ${when}`).toEqual([]);
    expect(block.focusInView, `the step's cell in the one block's view, ${when}`).toBe(true);
  }
  await expectNoProblems(tab, testInfo);
});
