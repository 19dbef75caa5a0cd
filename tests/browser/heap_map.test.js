// The heap by address: a page whose pieces lie each below the one before,
// and a map too long for its pane.
import { expect, test } from './fixture.js';
import { checkAgainstTrace, files, pageOf, snapshot } from './pages.js';
import { expectedSteps } from './trace.js';

// The other pages' maps are checked at each of their steps with the rest of
// what those steps show (checkAgainstTrace, in page.test.js).
const descending = { name: 'descending', preset: 'default', test: 'layout.descending' };
test('a heap handed out downwards: the map at every step, in address order', async ({ tab }) => {
  const { lines, url } = files(descending);
  const expected = expectedSteps(lines);
  await tab.goto(url);
  checkAgainstTrace(await snapshot(tab), lines, 1, expected);
  for (let n = 2; n <= expected.steps.length; ++n) {
    await tab.press('ArrowRight');
    checkAgainstTrace(await snapshot(tab), lines, n, expected);
  }
});

// The 64 x 64 map, too long for its pane: the step's piece kept in view.
test('a 64 x 64 map keeps the piece of each step in view', async ({ tab }) => {
  test.setTimeout(300_000);
  const { lines, url } = pageOf('64x64');
  const expected = expectedSteps(lines);
  await tab.resize(1280, 800);
  await tab.goto(url);
  const last = expected.steps[expected.steps.length - 1].label;
  const onHeap = (step) => /^(table|row|block|cell)/.test(step.focus[0] ?? '');
  const labels = ['1', '1.2', '2', '66', '4096.2', '4162', '8260.2', last]
    .filter((label) => onHeap(expected.steps.find((s) => s.label === label)));
  expect(labels.length).toBeGreaterThan(4);
  for (const label of labels) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    const n = expected.steps.findIndex((s) => s.label === label) + 1;
    await expect.poll(() => tab.evaluate(() => Array.prototype.indexOf.call(document.querySelectorAll('#trace li'),
      document.querySelector('#trace li.current')) + 1), { timeout: 30_000 }).toBe(n);
    // The piece the step is about first, which the picture keeps in sight too.
    const about = expected.steps[n - 1].focus[0].replace(/^cell \[(\d+)\].*/, 'block $1');
    const place = await tab.evaluate((role) => {
      const pane = document.getElementById('map');
      const focus = [...pane.querySelectorAll(`.entry.focus[data-role="${role}"]`)]
        .find((el) => getComputedStyle(el).display !== 'none');
      if (!focus) return null;
      const r = focus.getBoundingClientRect();
      const p = pane.getBoundingClientRect();
      return { role: focus.dataset.role, inView: r.top >= p.top + pane.clientTop - 1 &&
        r.bottom <= p.top + pane.clientTop + pane.clientHeight + 1 };
    }, about);
    expect(place, `a piece of step ${label} on the map`).not.toBeNull();
    expect(place.inView, `${place.role}, of step ${label}, in view`).toBe(true);
  }
});
