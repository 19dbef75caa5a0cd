// The heap by address of a page whose pieces lie each below the one before.
import { test } from './fixture.js';
import { checkAgainstTrace, files, snapshot } from './pages.js';
import { expectedSteps } from './trace.js';

// The other pages' maps are checked at each of their steps with the rest of
// what those steps show (checkAgainstTrace, in page.test.js), the 64 x 64
// one's also for the step's piece in view.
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
