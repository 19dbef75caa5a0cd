// Practice mode in a browser that refuses pages their storage: the first
// tries and the name last as long as the page, and the page says so, in
// the panel and in the results. A file of its own, since each engine runs
// it in a browser of its own (fixture.js).
import { expect, test } from './fixture.js';
import { expectNoProblems, pageOf } from './pages.js';
import { expectedSteps } from './trace.js';

test.use({ storage: false });

const readState = () => {
  const note = document.getElementById('not-kept');
  return { notKept: getComputedStyle(note).display === 'none' ? null : note.textContent,
    first: document.getElementById('first-tries').textContent, name: document.getElementById('student').value };
};

test('the first tries last as long as the page, which says so', async ({ tab }, testInfo) => {
  const { lines, url } = pageOf('4x2');
  const expected = expectedSteps(lines);
  await tab.goto(`${url}?practice`);
  const first = await tab.evaluate(() => {
    const template = document.querySelector('template.question');
    const choice = template.content.querySelector(`button[data-value="${template.dataset.right.split(' ')[0]}"]`);
    return { step: Number(template.dataset.step), value: choice.dataset.value, words: choice.lastChild.textContent.trim() };
  });
  const { notKept } = await tab.evaluate(readState);
  expect(notKept, 'the page says it keeps nothing').not.toBe(null);
  await tab.goto('about:blank');
  await tab.goto(`${url}?practice#${expected.steps[first.step - 1].label}`);
  await tab.press('ArrowRight');
  await tab.click(`#question button[data-value="${first.value}"]`);
  await tab.click('#student');
  for (const key of 'Ada') await tab.press(key);
  expect(await tab.evaluate(readState)).toEqual({ notKept, first: 'first tries: 1 of 1', name: 'Ada' });
  await tab.click('#copy-results');
  const results = (await tab.evaluate(() => document.getElementById('results').textContent)).split('\n');
  expect(results.slice(1, 3), 'the results say so too').toEqual(['Name: Ada', notKept]);
  expect(results, 'the first try').toContain(`   First answer: ${first.words}, right`);
  // A reload starts afresh, as the page said it would.
  await tab.reload();
  expect(await tab.evaluate(readState), 'reloaded').toEqual({ notKept, first: 'first tries: 0 of 0', name: '' });
  await expectNoProblems(tab, testInfo);
});
