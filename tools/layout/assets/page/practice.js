import { state } from './state.js';
import { labels, lines, parts } from './trace.js';
import { show, pause, main } from './navigation.js';
import { holdBack } from './hold.js';

// Practice mode: the page holds a step back, asks its question, and shows
// the step with the verdict once answered. The lines ahead stay hidden.
export const practiceButton = document.getElementById('practice');
const panel = document.getElementById('practice-panel');
const summary = document.getElementById('summary');
const questionBox = document.getElementById('question');
const verdict = document.getElementById('verdict');
const score = document.getElementById('score');
// Each question by the step, from 1, it comes before.
const questions = [...document.querySelectorAll('template.question')];
export const questionAt = new Map(questions.map((template) => [Number(template.dataset.step) + 1, template]));
const latest = new Map(); // each question's latest answer, right or not, on this load
const firstTriesText = document.getElementById('first-tries');
const nextButton = document.getElementById('next');
const sheet = document.styleSheets[0];
const ahead = sheet.cssRules[sheet.insertRule('#trace li.none-ahead { visibility: hidden; }', sheet.cssRules.length)];
let aheadSelector = '#trace li.none-ahead';
// A change of selector restyles the whole page: made only when it differs.
export function hideAhead() {
  let selector = '#trace li.none-ahead';
  if (state.practising && state.line) {
    const item = lines[state.line - 1];
    const part = Array.prototype.indexOf.call(parts, item.parentElement) + 1;
    const place = Array.prototype.indexOf.call(item.parentElement.children, item) + 1;
    selector = `#trace ol:nth-of-type(${part}) > li:nth-child(n+${place + 1}), ` +
      `#trace ol:nth-of-type(n+${part + 1}) > li`;
  }
  if (selector !== aheadSelector) ahead.selectorText = aheadSelector = selector;
}
export function ask(template, target) {
  pause();
  state.asking = { template, target };
  questionBox.replaceChildren(template.content.cloneNode(true));
  questionBox.dataset.kind = template.dataset.kind;
  questionBox.hidden = false;
  holdBack(template.dataset.hold);
  verdict.hidden = true;
  main.classList.add('asking');
  questionBox.focus({ preventScroll: true });
}
// A question passed by leaves the focus it held on next, not on the
// page's body.
export function endQuestion(answered = false) {
  const focused = questionBox.contains(document.activeElement);
  state.asking = null;
  holdBack('');
  questionBox.hidden = true;
  questionBox.replaceChildren();
  delete questionBox.dataset.kind;
  main.classList.remove('asking');
  if (focused && !answered) nextButton.focus();
}
// The verdict goes with the step it was given at, and the focus it held
// to next, as a question's does.
export function hideVerdict() {
  if (verdict.hidden) return;
  const focused = document.activeElement === verdict;
  verdict.hidden = true;
  if (focused) nextButton.focus();
}
// A piece or a line clicked, in the words the captions use.
function clickedWords(value) {
  if (value.startsWith('l')) return 'line ' + labels[Number(value.slice(1))];
  const role = document.getElementById(value)?.dataset.role ?? value;
  const [kind, row, column] = role.split(' ');
  const names = { a: "main's a", table: 'the row table', ending: 'the note on how the run ended', slot: `slot ${row} of the row table`,
    row: `row object ${row}`, block: `row ${row}'s block`, cell: `[${row}][${column}]` };
  return names[kind] ?? role;
}
// The verdict gives the words on the choice given, or on a piece or line
// clicked that is none of the choices, then the why, and takes the focus
// from the choice, which goes with the question. A click on a piece or a
// line answers only a question that takes clicks.
export function answer(value) {
  const { template, target } = state.asking;
  const accepted = template.dataset.right.split(' ');
  const right = accepted.includes(value);
  const chosen = template.content.querySelector(`button[data-value="${value}"]`);
  if (!right && !chosen && template.dataset.other === undefined) return;
  // Any cell of a block stands for its block: a right click is given in the right choice's words.
  const named = chosen ?? (right ? [...template.content.querySelectorAll('button[data-value]')]
    .find((button) => accepted.includes(button.dataset.value)) : null);
  const words = named ? named.lastChild.textContent.trim() : clickedWords(value);
  latest.set(template, right);
  change((record) => {
    record.firstTries[questionKey(template)] ??= { words, right };
  });
  endQuestion(true);
  show(target);
  verdict.dataset.right = String(right);
  const wrong = chosen ? chosen.dataset.because : template.dataset.other.replace('{answer}', words);
  verdict.textContent = (right ? 'Right. ' : `Not right. ${wrong} `) + template.dataset.why;
  verdict.hidden = false;
  verdict.focus();
}

// The first tries, the learner's name and how often Start again was
// pressed, kept in the browser for this trace, so that a reload or the page
// opened again gives no second first try. Nothing leaves the browser. Where
// it refuses the page its storage, they last as long as the page, which
// then says so.
const panelData = panel.dataset;
const storeKey = `checked-arrays practice ${panelData.fingerprint}`;
const notKept = document.getElementById('not-kept');
const student = document.getElementById('student');
let storage = null;
try {
  storage = window.localStorage;
  // A browser may give the page its storage, and then refuse every write.
  storage.setItem(`${storeKey} probe`, '');
  storage.removeItem(`${storeKey} probe`);
} catch {
  storage = null;
}
const questionKey = (template) => `${template.dataset.step} ${template.dataset.kind}`;
let kept = { name: '', firstTries: {}, startedAgain: 0 };
// What the page last stored, from this load or another; a record spoilt is
// taken for what it still holds.
function readKept() {
  let stored = null;
  try {
    stored = JSON.parse(storage?.getItem(storeKey) ?? 'null');
  } catch {
    // spoilt: as good as none
  }
  if (!stored || typeof stored !== 'object') return;
  const firstTries = {};
  for (const [key, first] of Object.entries(stored.firstTries ?? {})) {
    if (typeof first?.words === 'string' && typeof first.right === 'boolean') firstTries[key] = first;
  }
  kept = { name: typeof stored.name === 'string' ? stored.name : '', firstTries,
    startedAgain: Number.isInteger(stored.startedAgain) && stored.startedAgain > 0 ? stored.startedAgain : 0 };
}
// Read again before each change, so that a first try given in another
// window of the same trace stays the first.
function change(edit) {
  if (storage) readKept();
  edit(kept);
  try {
    storage?.setItem(storeKey, JSON.stringify(kept));
  } catch {
    storage = null;
  }
  drawKept();
}
function drawKept() {
  notKept.hidden = storage !== null;
  score.textContent = [...latest.values()].filter(Boolean).length + ' of ' + latest.size;
  firstTriesText.textContent = 'first tries: ' + firstTryScore();
  if (student.value !== kept.name && document.activeElement !== student) student.value = kept.name;
  if (!resultsBox.hidden) resultsBox.textContent = resultsText();
}
const firstTryOf = (template) => kept.firstTries[questionKey(template)];
function firstTryScore() {
  const firsts = questions.map(firstTryOf).filter(Boolean);
  return firsts.filter((first) => first.right).length + ' of ' + firsts.length;
}
// Start again clears the first tries and the scores, and says so in the
// results from then on: a teacher sees that the first tries there may not
// be the learner's very first.
export function startAgain() {
  latest.clear();
  change((record) => {
    record.firstTries = {};
    record.startedAgain += 1;
  });
}
student.addEventListener('input', () => change((record) => {
  record.name = student.value;
}));
window.addEventListener('storage', (event) => {
  if (event.key !== storeKey && event.key !== null) return;
  readKept();
  drawKept();
});

// What a learner hands in, for a teacher to mark: the run, by its title and
// its trace's fingerprint; the learner's name; whether Start again was
// pressed, and whether the browser kept the first tries; every question in
// order, by its step, kind and words, with the first answer and whether it
// was right, or that it has none yet; and the first-try score. Put on the
// clipboard where the browser lets the page, and shown for copying by hand.
const resultsBox = document.getElementById('results');
function resultsText() {
  const name = kept.name.trim();
  const again = kept.startedAgain;
  const answered = questions.filter(firstTryOf).length;
  return [`Practice results: ${panelData.run} (trace ${panelData.fingerprint})`,
    `Name: ${name || 'not given'}`,
    ...(again ? [`Start again was pressed ${again === 1 ? 'once: the first tries before it were'
      : `${again} times: the first tries before the last time were`} cleared.`] : []),
    ...(storage ? [] : [notKept.textContent]),
    ...questions.flatMap((template, k) => {
      const first = firstTryOf(template);
      const place = labels[Number(template.dataset.step)];
      return [`${k + 1}. Before ${place.includes('.') ? 'step' : 'line'} ${place} (${template.dataset.kind}): ` +
        template.content.querySelector('.ask').textContent,
      first ? `   First answer: ${first.words}, ${first.right ? 'right' : 'wrong'}` : '   Not answered'];
    }),
    `First tries: ${firstTryScore()} right; ${answered} of ${questions.length} questions answered`].join('\n');
}
export function copyResults() {
  const text = resultsText();
  resultsBox.textContent = text;
  resultsBox.hidden = false;
  navigator.clipboard?.writeText(text).catch(() => {});
}
// On load, what an earlier load kept.
readKept();
drawKept();
export function togglePractice() {
  state.practising = !state.practising;
  practiceButton.setAttribute('aria-pressed', String(state.practising));
  panel.hidden = !state.practising;
  main.classList.toggle('practising', state.practising);
  // How the run ends would answer the last questions.
  summary.hidden = state.practising;
  if (state.asking) endQuestion();
  hideVerdict();
  hideAhead();
}
// The k-th choice's answer, by its number key; false where there is none.
export const chooseNumber = (k) => () => {
  const choice = state.asking && questionBox.querySelectorAll('button[data-value]')[k - 1];
  if (!choice) return false;
  return answer(choice.dataset.value);
};
questionBox.addEventListener('click', (event) => {
  const choice = event.target.closest('button[data-value]');
  if (choice && state.asking) answer(choice.dataset.value);
});
