// Practice mode: before each step that has a question the page holds the
// step back and asks; every right answer is checked against the trace, and
// the learner's answers, right, wrong and by keyboard, against the verdict,
// the score and the step shown after it.
import { expect, test } from './fixture.js';
import { checkAgainstTrace, expectNoProblems, framesDrawn, pageOf, snapshot } from './pages.js';
import { expectedSteps, printed } from './trace.js';

const practiceRuns = ['4x2', '3x5', '2x1', 'allocation_7_fails'];
// The run with questions enough, after the first of their kind, to be
// answered wrong, by number key and by click again.
const everyWay = '3x5';

// The questions as the page carries them.
const readQuestions = () => [...document.querySelectorAll('template.question')].map((template) => ({
  step: Number(template.dataset.step),
  kind: template.dataset.kind,
  right: template.dataset.right.split(' '),
  choices: [...template.content.querySelectorAll('button')].map((button) => ({
    value: button.dataset.value,
    label: button.textContent.replace(/^\d+ /, ''),
  })),
  roles: Object.fromEntries(template.dataset.right.split(' ').filter((v) => v.startsWith('p'))
    .map((v) => [v, document.getElementById(v).dataset.role])),
}));

// What the practice panel shows now.
const readPanel = () => {
  const question = document.getElementById('question');
  const verdict = document.getElementById('verdict');
  const current = document.querySelector('#trace li.current');
  const items = [...document.querySelectorAll('#trace li')];
  const next = items[items.indexOf(current) + 1];
  return {
    asking: !question.hidden,
    kind: question.dataset.kind || null,
    verdict: verdict.hidden ? null : verdict.dataset.right,
    why: verdict.textContent,
    score: document.getElementById('score').textContent,
    pressed: document.getElementById('practice').getAttribute('aria-pressed'),
    aheadHidden: next ? getComputedStyle(next).visibility === 'hidden' : null,
  };
};

const readScores = () => ({ score: document.getElementById('score').textContent,
  first: document.getElementById('first-tries').textContent });

// A trace's fingerprint, as the results name it: the first 8 hex digits of
// FNV-1a over its lines, each ended by a line feed.
function fingerprintOf(lines) {
  let hash = 0xcbf29ce484222325n;
  for (const byte of Buffer.from(lines.map((line) => line + '\n').join(''), 'latin1')) {
    hash = ((hash ^ BigInt(byte)) * 0x100000001b3n) & 0xffffffffffffffffn;
  }
  return hash.toString(16).padStart(16, '0').slice(0, 8);
}

const currentLine = () => [...document.querySelectorAll('#trace li')].findIndex((li) => li.classList.contains('current')) + 1;

// The right answer of each question, from the trace alone.
function expectRightFromTrace(question, lines, expected) {
  const step = expected.steps[question.step];
  const rightLabels = question.choices.filter((c) => question.right.includes(c.value)).map((c) => c.label);
  const rows = lines.slice(1).filter((line) => line.startsWith('[2] ')).map((line) => printed(line)[0]);
  switch (question.kind) {
    case 'next-element':
      expect(rightLabels, `step ${step.label}`).toEqual([printed(step.text)[0]]);
      break;
    case 'row-object': {
      const row = rows.indexOf(printed(step.text)[1]);
      expect(Object.values(question.roles), `step ${step.label}`).toEqual([`row ${row}`]);
      break;
    }
    case 'origin-line': {
      const element = printed(step.text)[0];
      const origin = expected.steps.findIndex((s) => s.printed && printed(s.text).includes(element));
      expect(question.right, `step ${step.label}`).toEqual([`l${origin}`]);
      break;
    }
    case 'value':
      expect(rightLabels, `step ${step.label}`).toEqual([step.text === '1' ? '1'
        : 'It prints "Out of index range", and the process ends']);
      break;
    case 'first-release': {
      const columns = lines.filter((line) => line.startsWith('[1] ')).length / rows.length;
      expect(Object.values(question.roles).sort()).toEqual(
        columns ? [...Array(columns).keys()].map((j) => `cell 0 ${j}`) : ['block 0']);
      break;
    }
    case 'still-given-back':
      // The trace cannot tell which allocation failed: the answer names both cases.
      expect(rightLabels[0]).toContain(`row object ${rows.length} too, if its block's allocation was the one that failed`);
      break;
    default:
      throw new Error(`no check for ${question.kind}`);
  }
}

for (const name of practiceRuns) {
  test.describe(`practice, ${name}`, () => {
    let lines;
    let url;
    let expected;
    test.beforeAll(() => {
      ({ lines, url } = pageOf(name));
      expected = expectedSteps(lines);
    });

    test('the questions agree with the trace, and come at most one step in five after the first of each kind',
      async ({ tab }) => {
        await tab.goto(url);
        const questions = await tab.evaluate(readQuestions);
        expect(questions.length).toBeGreaterThan(0);
        const seen = new Set();
        let last = null;
        for (const question of questions) {
          expectRightFromTrace(question, lines, expected);
          if (seen.has(question.kind)) expect(question.step - last).toBeGreaterThanOrEqual(5);
          seen.add(question.kind);
          last = question.step;
          expect(new Set(question.choices.map((c) => c.label)).size, 'choices differ').toBe(question.choices.length);
        }
        // An address offered is one a line before has printed, or 1, 4 or 8 bytes on from one.
        for (const question of questions.filter((q) => q.kind === 'next-element')) {
          const before = expected.steps.slice(0, question.step).flatMap((s) => printed(s.text)).map((a) => BigInt(`0x${a}`));
          for (const { label } of question.choices) {
            const address = BigInt(`0x${label}`);
            expect(before.some((b) => [0n, 1n, 4n, 8n].includes(address - b)), label).toBe(true);
          }
        }
        expect(await tab.evaluate(readPanel)).toMatchObject({ pressed: 'false', asking: false });
      });

    // One walk answers every question: the first of each kind right, by
    // clicking the right choice, or the piece or the line itself; the others
    // in turn wrong, right by number key alone, and right by click. On the
    // page answered every way, the questions answered by buttons all take
    // their turn, so that each way comes whatever the run's addresses.
    test('every question answered, right by click, wrong, and right by keyboard alone', async ({ tab }, testInfo) => {
      test.setTimeout(240_000);
      await tab.goto(`${url}?practice`);
      const questions = await tab.evaluate(readQuestions);
      const at = new Map(questions.map((q) => [q.step, q]));
      const kinds = new Set();
      let again = 0;
      let right = 0;
      let answered = 0;
      for (let n = 2; n <= expected.steps.length; ++n) {
        await tab.press('ArrowRight');
        const question = at.get(n - 1);
        if (!question) {
          expect(await tab.evaluate(currentLine)).toBe(n);
          continue;
        }
        // How many questions come again is the run's chance, as its
        // addresses seed the draw: on the page answered every way, a question
        // answered by its buttons takes its turn from the first of its kind.
        const byButtons = !['origin-line', 'row-object', 'first-release'].includes(question.kind);
        const inTurn = kinds.has(question.kind) || (name === everyWay && byButtons);
        const mode = inTurn ? ['wrong', 'keys', 'right'][again++ % 3] : 'right';
        kinds.add(question.kind);
        // Held back: the step before is shown, the lines ahead hidden.
        const panel = await tab.evaluate(readPanel);
        expect(panel, `step ${expected.steps[n - 1].label}`).toMatchObject({ asking: true, kind: question.kind,
          verdict: null, aheadHidden: true });
        expect(await tab.evaluate(currentLine)).toBe(n - 1);
        // The question's panel takes room from the picture, which fits itself
        // again in the next frame: a click is aimed once it has.
        await framesDrawn(tab);
        const choice = mode === 'wrong' ? question.choices.findIndex((c) => !question.right.includes(c.value))
          : question.choices.findIndex((c) => question.right.includes(c.value));
        if (mode === 'keys') {
          await tab.press(String(choice + 1));
        } else if (mode === 'right' && question.kind === 'origin-line') {
          const k = Number(question.right[0].slice(1));
          await tab.click(`#trace ol:nth-of-type(${Math.floor(k / 128) + 1}) > li:nth-child(${(k % 128) + 1})`);
        } else if (mode === 'right' && ['row-object', 'first-release'].includes(question.kind)) {
          // Any cell of a block stands for its block: the last is clicked, on its box.
          await tab.click(`#figure #${question.right[question.right.length - 1]} > rect:not(.halo)`);
        } else {
          await tab.click(`#question button[data-value="${question.choices[choice].value}"]`);
        }
        answered += 1;
        right += mode === 'wrong' ? 0 : 1;
        const where = `step ${expected.steps[n - 1].label}, answered ${mode}`;
        const after = await tab.evaluate(readPanel);
        expect(after, where).toMatchObject({ asking: false, verdict: String(mode !== 'wrong'),
          score: `${right} of ${answered}` });
        expect(after.why, where).toMatch(mode === 'wrong' ? /^Not right\. / : /^Right\. /);
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
      }
      expect(answered).toBe(questions.length);
      if (name === everyWay) {
        expect(again, 'questions answered in turn: wrong, and by key').toBeGreaterThanOrEqual(2);
      }
      await expectNoProblems(tab, testInfo);
    });

    // The first try counts, however often a question is answered again; the
    // results a learner hands in name the run and each first answer.
    test('the first-try score after a wrong, a repeated and a right answer, and the results to hand in', async ({ tab }) => {
      await tab.goto(`${url}?practice`);
      const questions = await tab.evaluate(readQuestions);
      const title = await tab.evaluate(() => document.querySelector('h1').textContent.replace(/: the trace, step by step$/, ''));
      const firsts = [];
      for (const [k, question] of questions.slice(0, 2).entries()) {
        await tab.goto('about:blank');
        await tab.goto(`${url}?practice#${expected.steps[question.step - 1].label}`);
        // Answers given across loads are not kept: each load counts afresh.
        const wrong = question.choices.find((c) => !question.right.includes(c.value));
        const right = question.choices.find((c) => question.right.includes(c.value));
        await tab.press('ArrowRight');
        if (k === 0) {
          await tab.click(`#question button[data-value="${wrong.value}"]`);
          expect(await tab.evaluate(readScores)).toEqual({ score: '0 of 1', first: 'first tries: 0 of 1' });
          await tab.press('ArrowLeft');
          await tab.press('ArrowRight');
        }
        await tab.click(`#question button[data-value="${right.value}"]`);
        expect(await tab.evaluate(readScores)).toEqual(
          { score: '1 of 1', first: `first tries: ${k === 0 ? 0 : 1} of 1` });
        firsts.push(`Step ${expected.steps[question.step].label} (${question.kind}): ` +
          `${k === 0 ? wrong.label : right.label}, ${k === 0 ? 'wrong' : 'right'}`);
        await tab.click('#copy-results');
        const results = await tab.evaluate(() => document.getElementById('results').textContent);
        expect(results.split('\n'), `the results after question ${k + 1}`).toEqual([
          `Practice results: ${title} (trace ${fingerprintOf(lines)})`, firsts[k],
          `First tries: ${k === 0 ? 0 : 1} of 1 right`]);
      }
    });

    test('a question can be passed by, and asked again after a step back; the mode turns off', async ({ tab }) => {
      await tab.goto(`${url}?practice`);
      const [first] = await tab.evaluate(readQuestions);
      await tab.goto('about:blank');
      await tab.goto(`${url}?practice#${expected.steps[first.step - 1].label}`);
      await tab.press('ArrowRight');
      expect(await tab.evaluate(readPanel)).toMatchObject({ asking: true, kind: first.kind });
      await tab.press('ArrowRight'); // on, unanswered
      expect(await tab.evaluate(readPanel)).toMatchObject({ asking: false, verdict: null, score: '0 of 0' });
      expect(await tab.evaluate(currentLine)).toBe(first.step + 1);
      await tab.press('ArrowLeft');
      await tab.press('ArrowRight');
      expect(await tab.evaluate(readPanel)).toMatchObject({ asking: true, kind: first.kind });
      await tab.click('#practice');
      expect(await tab.evaluate(readPanel)).toMatchObject({ pressed: 'false', asking: false, aheadHidden: false });
      await tab.press('ArrowRight');
      expect(await tab.evaluate(currentLine)).toBe(first.step + 1);
    });
  });
}
