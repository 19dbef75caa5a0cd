// Practice mode: before each step that has a question the page holds the
// step back and asks; every right answer is checked against the trace, and
// the learner's answers, right, wrong and by keyboard, against the verdict,
// the score and the step shown after it; the first tries kept in the
// browser, and the results a teacher marks.
import { expect, test } from './fixture.js';
import { checkAgainstTrace, expectNoProblems, framesDrawn, goToStep, pageOf, sizes, snapshot } from './pages.js';
import { expectedSteps, printed } from './trace.js';

const practiceRuns = ['4x2', '3x5', '2x1', 'allocation_7_fails', '64x64'];
// The runs the first tries kept, the focus and the question's box are
// tested on: a square one, a single column, and a failed run among them.
const keptRuns = ['4x2', '3x3', '2x1', 'allocation_7_fails'];
// Too long to walk step by step: its questions are reached by their address.
const tooLongToWalk = '64x64';
// The engine each run's every wrong choice is read in, the long run in the fastest.
const verdictsIn = { '4x2': 'chromium', '64x64': 'chromium', '3x5': 'firefox', allocation_7_fails: 'firefox',
  '2x1': 'webkitgtk' };
// The engine each run's first tries and results are read in, each engine
// on two runs: the score is the page's own arithmetic, the same in each.
const firstTriesIn = { '4x2': 'webkitgtk', '3x5': 'chromium', '2x1': 'firefox', allocation_7_fails: 'chromium',
  '64x64': 'firefox', '3x3': 'webkitgtk' };
// The run with questions enough, after the first of their kind, to be
// answered wrong, by number key and by click again.
const everyWay = '3x5';

// The questions as the page carries them.
const readQuestions = () => [...document.querySelectorAll('template.question')].map((template) => ({
  step: Number(template.dataset.step),
  kind: template.dataset.kind,
  right: template.dataset.right.split(' '),
  ask: template.content.querySelector('.ask').textContent,
  why: template.dataset.why,
  other: template.dataset.other ?? null,
  choices: [...template.content.querySelectorAll('button')].map((button) => ({
    value: button.dataset.value,
    label: button.textContent.replace(/^\d+ /, ''),
    because: button.dataset.because ?? null,
  })),
  roles: Object.fromEntries(template.dataset.right.split(' ').filter((v) => v.startsWith('p'))
    .map((v) => [v, (document.getElementById(v) ?? [...document.querySelectorAll('#picture > template')]
      .map((slice) => slice.content.getElementById(v)).find(Boolean)).dataset.role])),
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
  first: document.getElementById('first-tries').textContent, name: document.getElementById('student').value });
const readResults = () => document.getElementById('results').textContent.split('\n');
// The words saying the browser keeps nothing for the page, where they show.
const readNotKept = () => {
  const note = document.getElementById('not-kept');
  return getComputedStyle(note).display === 'none' ? null : note.textContent;
};

// Every page opened from disk shares one storage in each engine, and
// Firefox's and WebKitGTK's tabs share it across the cases of a worker:
// a case that reads the first tries kept starts with none.
async function openWithNoneKept(tab, address) {
  await tab.goto(address);
  await tab.evaluate(() => localStorage.clear());
  await tab.goto('about:blank');
  await tab.goto(address);
}

// The results a teacher marks, as the page's format gives them: the run;
// the name; Start again's presses; every question, with its first answer
// (given as the choice's words and whether right) or none.
function resultsFor({ title, lines, name, again = 0, notKept = null, questions, expected, firsts }) {
  const right = [...firsts.values()].filter((first) => first.right).length;
  return [`Practice results: ${title} (trace ${fingerprintOf(lines)})`, `Name: ${name || 'not given'}`,
    ...(again === 1 ? ['Start again was pressed once: the first tries before it were cleared.'] : []),
    ...(again > 1 ? [`Start again was pressed ${again} times: the first tries before the last time were cleared.`] : []),
    ...(notKept ? [notKept] : []),
    ...questions.flatMap((question, k) => {
      const first = firsts.get(question);
      const { label } = expected.steps[question.step];
      return [`${k + 1}. Before ${label.includes('.') ? 'step' : 'line'} ${label} (${question.kind}): ${question.ask}`,
        first ? `   First answer: ${first.label}, ${first.right ? 'right' : 'wrong'}` : '   Not answered'];
    }),
    `First tries: ${right} of ${firsts.size} right; ${firsts.size} of ${questions.length} questions answered`];
}

// Where the focus is: an element's id, or which choice of the question.
const readFocus = () => {
  const focused = document.activeElement;
  const choice = focused?.closest('#question button[data-value]');
  return { focus: choice ? `choice ${choice.dataset.value}` : focused?.id || focused?.tagName.toLowerCase(),
    verdict: document.getElementById('verdict').hidden ? null : document.getElementById('verdict').dataset.right,
    playing: document.getElementById('play').getAttribute('aria-pressed') };
};

// Each choice's box that is not wholly inside the question's, clear of the
// focus outline drawn within its edge; null unless the question has the focus.
const choicesOutside = () => {
  const box = document.getElementById('question');
  if (document.activeElement !== box) return null;
  const style = getComputedStyle(box);
  const inset = Math.max(parseFloat(style.borderTopWidth), -parseFloat(style.outlineOffset) || 0);
  const edge = box.getBoundingClientRect();
  return [...box.querySelectorAll('button[data-value]')].filter((choice) => {
    const r = choice.getBoundingClientRect();
    return r.top < edge.top + inset || r.bottom > edge.bottom - inset || r.left < edge.left + inset ||
      r.right > edge.right - inset;
  }).map((choice) => choice.textContent);
};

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
      // The line it holds back: the value main wrote, or the index message.
      expect(rightLabels, `step ${step.label}`).toHaveLength(1);
      if (step.text === '1') expect(rightLabels[0], `step ${step.label}`).toMatch(/^1, /);
      else expect(rightLabels[0], `step ${step.label}`).toBe(`It prints "${step.text}"`);
      break;
    case 'first-release': {
      const columns = lines.filter((line) => line.startsWith('[1] ')).length / rows.length;
      expect(Object.values(question.roles).sort()).toEqual(
        (columns ? [...Array(columns).keys()].map((j) => `cell 0 ${j}`) : ['block 0']).sort());
      break;
    }
    case 'still-given-back':
      // The trace cannot tell which allocation failed: the answer names both cases.
      expect(rightLabels[0]).toContain(`row object ${rows.length} if made`);
      break;
    case 'slot': {
      // Asked before the row's allocation: no line has printed its row object.
      const [, r] = /^new row (\d+)$/.exec(step.text);
      const before = expected.steps.slice(0, question.step).filter((s) => s.printed && s.text.startsWith('[2] ')).length;
      expect(before, `step ${step.label}`).toBe(Number(r) + 1); // the table's line, and rows 0 to r - 1
      expect(rightLabels).toHaveLength(1);
      expect(rightLabels[0]).toMatch(/^nullptr/);
      break;
    }
    case 'order': {
      // Asked before the table's line, while nothing of row 0 exists; then
      // row object 0 is allocated before its block, whose elements print
      // before the row object's line.
      expect(step.text, `step ${step.label}`).toBe(lines[0]);
      const at = (text) => expected.steps.findIndex((s) => s.text === text);
      expect(at('new row 0')).toBeLessThan(at('new[] block 0'));
      expect(at(lines[1])).toBeLessThan(at(lines.find((line, k) => k > 0 && line.startsWith('[2] '))));
      expect(rightLabels).toHaveLength(1);
      expect(rightLabels[0]).toMatch(/^Row object first; block's address(es)? printed first$/);
      break;
    }
    case 'gap': {
      // Asked before a row's first element is printed; the why then gives its address.
      expect(step.printed && step.text.startsWith('[1] '), `step ${step.label}`).toBe(true);
      expect(question.why).toContain(`block starts at ${printed(step.text)[0]}`);
      expect(rightLabels).toHaveLength(1);
      expect(rightLabels[0]).toBe(question.ask.includes('where does it start?') ? 'Wherever the allocator put it'
        : 'Perhaps; nothing in the program decides it');
      break;
    }
    case 'dangling': {
      const block = /^delete\[\] block (\d+)$/.exec(step.text);
      const row = /^delete row (\d+)$/.exec(step.text);
      expect(block || row, `step ${step.label}: ${step.text}`).toBeTruthy();
      expect(rightLabels).toEqual([block ? `data, in row object ${block[1]}` : `slot ${row[1]}, in the row table`]);
      break;
    }
    case 'one-piece':
      // Asked before row 1's object's line, whose caption says what a built-in array would be.
      expect(step.text, `step ${step.label}`).toBe(lines.filter((line) => line.startsWith('[2] '))[2]);
      expect(rightLabels).toHaveLength(1);
      expect(rightLabels[0]).toMatch(/^Yes: /);
      break;
    default:
      throw new Error(`no check for ${question.kind}`);
  }
}

// The walks, the wrong choices and the pass-by on the practice runs; the
// rest on 3 x 3 too.
for (const name of [...new Set([...practiceRuns, ...keptRuns])]) {
  const walked = practiceRuns.includes(name);
  test.describe(`practice, ${name}`, () => {
    let lines;
    let url;
    let expected;
    test.beforeAll(() => {
      ({ lines, url } = pageOf(name));
      expected = expectedSteps(lines);
    });

    test('the questions agree with the trace, and need nothing ahead of them',
      async ({ tab }) => {
        await tab.goto(url);
        const questions = await tab.evaluate(readQuestions);
        expect(questions.length).toBeGreaterThan(0);
        for (const question of questions) {
          expectRightFromTrace(question, lines, expected);
          expect(new Set(question.choices.map((c) => c.label)).size, 'choices differ').toBe(question.choices.length);
        }
        // Nothing a question needs is ahead of it. An address it gives is one
        // a line before has printed, or 1 to 8 bytes on from one, and then
        // the size of an int is said, by the question or a caption before;
        // a line it names has been shown.
        const captions = await tab.evaluate(() => [...document.querySelectorAll('#trace li')].map((li) => li.dataset.caption));
        for (const question of questions) {
          const where = `${question.kind} at step ${expected.steps[question.step].label}`;
          const before = expected.steps.slice(0, question.step).flatMap((s) => printed(s.text)).map((a) => BigInt(`0x${a}`));
          const said = [question.ask, ...captions.slice(0, question.step)].join(' ');
          for (const text of [question.ask, ...question.choices.map((c) => c.label)]) {
            for (const [hex] of text.matchAll(/\b[0-9a-f]{8,16}\b/g)) {
              const address = BigInt(`0x${hex}`);
              const near = before.map((b) => address - b).filter((d) => d >= 0n && d <= 8n);
              expect(near.length, `${where}: ${hex}`).toBeGreaterThan(0);
              if (!near.includes(0n)) expect(said, `${where}: the size of an int`).toMatch(/an int takes 4 bytes/i);
            }
          }
          for (const [, line] of question.ask.matchAll(/\bline (\d+)\b/g)) {
            expect(Number(line), where).toBeLessThanOrEqual(Number.parseInt(expected.steps[question.step - 1].label, 10));
          }
        }
        // No answer found by its place: three choices at least, and the right
        // one not always at the same place.
        const places = new Set(questions.map((q) => q.choices.findIndex((c) => q.right.includes(c.value))));
        for (const question of questions) expect(question.choices.length, question.ask).toBeGreaterThanOrEqual(3);
        if (questions.length >= 3) expect(places.size, 'places of the right answers').toBeGreaterThan(1);
        expect(await tab.evaluate(readPanel)).toMatchObject({ pressed: 'false', asking: false });
      });

    // One walk answers every question: the first of each kind right, by
    // clicking the right choice, or the piece or the line itself; the others
    // in turn wrong, right by number key alone, and right by click. On the
    // page answered every way, the questions answered by buttons all take
    // their turn, so that each way comes whatever the run's addresses.
    if (walked && name !== tooLongToWalk) test('every question answered, right by click, wrong, and right by keyboard alone', async ({ tab }, testInfo) => {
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
        expect(after.why, where).toBe(mode === 'wrong' ? `Not right. ${question.choices[choice].because} ${question.why}`
          : `Right. ${question.why}`);
        checkAgainstTrace(await snapshot(tab), lines, n, expected);
      }
      expect(answered).toBe(questions.length);
      if (name === everyWay) {
        expect(again, 'questions answered in turn: wrong, and by key').toBeGreaterThanOrEqual(2);
      }
      await expectNoProblems(tab, testInfo);
    });

    // Every wrong choice of every question, each in turn: the verdict gives
    // the words on that choice, naming it, then the why. In the long run,
    // where each step is slow to draw, the first question of each kind, by
    // one wrong choice in turn: the others are the shorter runs' words.
    // Each run in one engine: the words are the tool's, the same in every
    // engine, and every engine answers wrong in the walk above.
    if (walked) test('every wrong choice\'s verdict names it, then says why the right one is right', async ({ tab, engine }) => {
      test.skip(engine !== verdictsIn[name], `${name}'s wrong choices are read in ${verdictsIn[name]}`);
      test.setTimeout(240_000);
      await tab.goto(`${url}?practice`);
      const questions = (await tab.evaluate(readQuestions)).filter((question, k, all) => name !== tooLongToWalk ||
        all.findIndex((q) => q.kind === question.kind) === k);
      for (const question of questions) {
        const before = expected.steps[question.step - 1].label;
        expect(await tab.evaluate(goToStep, before)).toBe(`s${before}`);
        const wrongs = question.choices.filter((c) => !question.right.includes(c.value));
        const tried = name === tooLongToWalk ? [wrongs[questions.indexOf(question) % wrongs.length]] : wrongs;
        for (const wrong of tried) {
          await tab.press('ArrowRight');
          // A click is aimed once the panes, which the question takes room from, have settled.
          await framesDrawn(tab);
          await tab.click(`#question button[data-value="${wrong.value}"]`);
          const where = `${question.kind} at step ${expected.steps[question.step].label}, ${wrong.label}`;
          expect(wrong.because.startsWith(`You chose \u201c${wrong.label}\u201d: `), where).toBe(true);
          expect(await tab.evaluate(readPanel), where).toMatchObject({ verdict: 'false',
            why: `Not right. ${wrong.because} ${question.why}` });
          await tab.press('ArrowLeft');
        }
      }
      // A click on a piece that is none of the choices, slot 0: where the
      // question takes clicks, its words on that piece, then the why; where
      // it does not, no answer at all. Once each, at the first of either.
      for (const takesClicks of [true, false]) {
        const question = questions.find((q) => (q.other !== null) === takesClicks);
        if (!question) continue;
        const before = expected.steps[question.step - 1].label;
        expect(await tab.evaluate(goToStep, before)).toBe(`s${before}`);
        await tab.press('ArrowRight');
        await framesDrawn(tab);
        const slot = await tab.evaluate(() => document.querySelector('#figure g.piece.slot').id);
        await tab.click(`#figure #${slot} > rect:not(.halo)`);
        const where = `${question.kind} at step ${expected.steps[question.step].label}, a click on slot 0`;
        expect(await tab.evaluate(readPanel), where).toMatchObject(takesClicks
          ? { asking: false, verdict: 'false',
            why: `Not right. ${question.other.replace('{answer}', 'slot 0 of the row table')} ${question.why}` }
          : { asking: true, verdict: null });
        await tab.press(takesClicks ? 'ArrowLeft' : 'ArrowRight');
      }
    });

    // The first try counts, however often a question is answered again, and
    // whatever the loads between; the results a learner hands in name the
    // run and the learner, and list every question with its first answer.
    test('the first-try score after a wrong, a repeated and a right answer, and the results to hand in', async ({ tab, engine }) => {
      test.skip(engine !== firstTriesIn[name], `${name}'s first tries are read in ${firstTriesIn[name]}`);
      await openWithNoneKept(tab, `${url}?practice`);
      const questions = await tab.evaluate(readQuestions);
      const title = await tab.evaluate(() => document.querySelector('h1').textContent.replace(/: the trace, step by step$/, ''));
      // Every key a name may hold types: digits answer, l is the lecture view, space plays.
      const student = 'Lil Pam 2';
      const firsts = new Map();
      for (const [k, question] of questions.slice(0, 2).entries()) {
        await tab.goto('about:blank');
        await tab.goto(`${url}?practice#${expected.steps[question.step - 1].label}`);
        // Answers given on an earlier load are kept: this one starts with them.
        expect(await tab.evaluate(readScores), `load ${k + 1}`).toEqual(
          { score: '0 of 0', first: `first tries: 0 of ${k}`, name: k === 0 ? '' : student });
        const wrong = question.choices.find((c) => !question.right.includes(c.value));
        const right = question.choices.find((c) => question.right.includes(c.value));
        await tab.press('ArrowRight');
        if (k === 0) {
          await tab.click('#student');
          for (const key of student) await tab.press(key);
          expect(await tab.evaluate(readPanel), 'typing the name').toMatchObject({ asking: true, kind: question.kind,
            verdict: null });
          expect(await tab.evaluate(() => ({ lecture: document.body.classList.contains('lecture'),
            playing: document.getElementById('play').getAttribute('aria-pressed') })), 'typing the name')
            .toEqual({ lecture: false, playing: 'false' });
          expect((await tab.evaluate(readScores)).name).toBe(student);
          await tab.click(`#question button[data-value="${wrong.value}"]`);
          expect(await tab.evaluate(readScores)).toEqual({ score: '0 of 1', first: 'first tries: 0 of 1', name: student });
          await tab.press('ArrowLeft');
          await tab.press('ArrowRight');
        }
        await tab.click(`#question button[data-value="${right.value}"]`);
        expect(await tab.evaluate(readScores)).toEqual(
          { score: '1 of 1', first: `first tries: ${k === 0 ? '0 of 1' : '1 of 2'}`, name: student });
        firsts.set(question, k === 0 ? { label: wrong.label, right: false } : { label: right.label, right: true });
        await tab.click('#copy-results');
        expect(await tab.evaluate(readResults), `the results after question ${k + 1}`).toEqual(
          resultsFor({ title, lines, name: student, questions, expected, firsts }));
      }
    });

    if (keptRuns.includes(name)) {
      // Kept in the browser for the trace: a reload or the page opened again
      // asks the same question, but its first try stays. Start again clears
      // the first tries kept and the scores, and the results say it was pressed.
      // Each run in two engines, the third in turn: what a browser keeps is its own.
      test('a reload gives no second first try; Start again clears them, and the results say so', async ({ tab, engine }) => {
        const left = ['chromium', 'firefox', 'webkitgtk'][keptRuns.indexOf(name) % 3];
        test.skip(engine === left, `${name}'s first tries kept are read in the other two engines`);
        await openWithNoneKept(tab, `${url}?practice`);
        const questions = await tab.evaluate(readQuestions);
        const [first] = questions;
        const title = await tab.evaluate(() => document.querySelector('h1').textContent.replace(/: the trace, step by step$/, ''));
        const before = expected.steps[first.step - 1].label;
        const wrong = first.choices.find((c) => !first.right.includes(c.value));
        const right = first.choices.find((c) => first.right.includes(c.value));
        const answer = async (choice) => {
          expect(await tab.evaluate(goToStep, before)).toBe(`s${before}`);
          await tab.press('ArrowRight');
          await tab.click(`#question button[data-value="${choice.value}"]`);
        };
        await answer(wrong);
        expect(await tab.evaluate(readScores)).toMatchObject({ score: '0 of 1', first: 'first tries: 0 of 1' });
        expect(await tab.evaluate(readNotKept), 'where the browser keeps them').toBe(null);
        await tab.reload();
        expect(await tab.evaluate(readScores), 'reloaded').toMatchObject({ score: '0 of 0', first: 'first tries: 0 of 1' });
        await answer(right);
        expect(await tab.evaluate(readScores)).toMatchObject({ score: '1 of 1', first: 'first tries: 0 of 1' });
        await tab.goto('about:blank');
        await tab.goto(`${url}?practice`);
        expect(await tab.evaluate(readScores), 'opened again').toMatchObject({ score: '0 of 0', first: 'first tries: 0 of 1' });
        await answer(right);
        await tab.click('#start-again');
        expect(await tab.evaluate(readScores), 'started again').toMatchObject({ score: '0 of 0', first: 'first tries: 0 of 0' });
        expect(await tab.evaluate(currentLine), 'started again, at the first step').toBe(1);
        await tab.reload();
        expect(await tab.evaluate(readScores), 'started again, reloaded').toMatchObject(
          { score: '0 of 0', first: 'first tries: 0 of 0' });
        await tab.click('#copy-results');
        expect(await tab.evaluate(readResults), 'the results after Start again').toEqual(
          resultsFor({ title, lines, name: '', again: 1, questions, expected, firsts: new Map() }));
        // A first try after it is a first try again; the results shown follow.
        await answer(right);
        expect(await tab.evaluate(readScores)).toMatchObject({ score: '1 of 1', first: 'first tries: 1 of 1' });
        await tab.click('#start-again');
        expect(await tab.evaluate(readResults), 'the results after Start again twice').toEqual(
          resultsFor({ title, lines, name: '', again: 2, questions, expected, firsts: new Map() }));
      });

      // After an answer the focus is on the verdict, however the answer was
      // given; after a question passed by, on next. Never on the page's body.
      test('the focus after an answer, by key, by Tab and Enter or Space, by a click, and after a question passed by',
        async ({ tab }) => {
          test.setTimeout(120_000);
          await tab.goto(`${url}?practice`);
          const questions = await tab.evaluate(readQuestions);
          const tabTo = (key) => async ({ index }) => {
            for (let k = 0; k <= index; ++k) await tab.press('Tab');
            await tab.press(key);
          };
          const clickChoice = ({ value }) => tab.click(`#question button[data-value="${value}"]`);
          const clickPiece = async ({ question }) => {
            await framesDrawn(tab);
            await tab.click(`#figure #${question.right[0]} > rect:not(.halo)`);
          };
          // The question's panel takes room from the panes, which settle in the next frame.
          const clickLine = async ({ question }) => {
            const k = Number(question.right[0].slice(1));
            await framesDrawn(tab);
            await tab.click(`#trace ol:nth-of-type(${Math.floor(k / 128) + 1}) > li:nth-child(${(k % 128) + 1})`);
          };
          const fromChoice = async () => {
            await tab.press('Tab');
            expect((await tab.evaluate(readFocus)).focus, 'Tab from the question').toMatch(/^choice /);
            await tab.press('ArrowRight');
          };
          const ways = [
            { by: 'its number key', choice: 'right', act: ({ index }) => tab.press(String(index + 1)) },
            { by: 'Tab to it, then Enter', choice: 'right', act: tabTo('Enter') },
            { by: 'Tab to it, then Space', choice: 'wrong', act: tabTo(' ') },
            { by: 'a click on it', choice: 'wrong', act: clickChoice },
            { by: 'a click on the piece', choice: 'right', takes: 'p', act: clickPiece },
            { by: 'a click on the line', choice: 'right', takes: 'l', act: clickLine },
            { by: '→ from the question', act: () => tab.press('ArrowRight') },
            { by: '→ from a choice', act: fromChoice },
          ];
          for (const { by, choice, takes = 'c', act } of ways) {
            const question = questions.find((q) => q.right[0].startsWith(takes));
            if (!question) continue; // no question here takes that click
            const index = question.choices.findIndex((c) => question.right.includes(c.value) === (choice === 'right'));
            const before = expected.steps[question.step - 1].label;
            expect(await tab.evaluate(goToStep, before)).toBe(`s${before}`);
            await tab.press('ArrowRight');
            expect(await tab.evaluate(readFocus), `asked, before ${by}`).toMatchObject({ focus: 'question', verdict: null });
            await act({ index, value: question.choices[index]?.value, question });
            await expect.poll(() => tab.evaluate(readFocus), { message: `the focus after ${by}`, timeout: 10_000 })
              .toEqual({ focus: choice ? 'verdict' : 'next', verdict: choice ? String(choice === 'right') : null,
                playing: 'false' });
            // Stepping on or back from the verdict, the focus stays on the controls.
            await tab.press('ArrowLeft');
            expect((await tab.evaluate(readFocus)).focus, `stepped back after ${by}`).toBe('next');
          }
        });

      // At every size the page is tested at, each question's choices lie
      // inside its box, clear of the outline that marks its focus. Each
      // engine takes two of the six views on each run, in turn, so that
      // every view is seen in every engine over the runs, within CI's time.
      test('each choice wholly inside the question, at every window size', async ({ tab, engine }) => {
        test.setTimeout(240_000);
        await tab.goto(`${url}?practice`);
        const questions = await tab.evaluate(readQuestions);
        const turn = keptRuns.indexOf(name) + ['chromium', 'firefox', 'webkitgtk'].indexOf(engine);
        const views = [...sizes.map(([width, height]) => ({ width, height, lecture: false })),
          { width: 1280, height: 800, lecture: true }, { width: 1920, height: 1080, lecture: true }]
          .filter((_, k) => (k + turn) % 3 === 0);
        for (const { width, height, lecture } of views) {
          await tab.resize(width, height);
          await tab.goto('about:blank');
          await tab.goto(`${url}?practice${lecture ? '&lecture' : ''}`);
          for (const question of questions) {
            const before = expected.steps[question.step - 1].label;
            expect(await tab.evaluate(goToStep, before)).toBe(`s${before}`);
            await tab.press('ArrowRight');
            expect(await tab.evaluate(choicesOutside), `${question.kind} at step ${expected.steps[question.step].label}, ` +
              `${width} x ${height}${lecture ? ', lecture' : ''}`).toEqual([]);
          }
        }
      });
    }

    if (walked) test('a question can be passed by, and asked again after a step back; the mode turns off', async ({ tab }) => {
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
