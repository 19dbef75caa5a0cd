import { state } from './state.js';
import { labels, lines, parts } from './trace.js';
import { show, pause, main } from './navigation.js';
import { holdBack } from './hold.js';

// Practice mode: the page holds a step back, asks its question, and shows
// the step with the verdict once answered. The lines ahead stay hidden.
export const practiceButton = document.getElementById('practice');
const panel = document.getElementById('practice-panel');
const questionBox = document.getElementById('question');
const verdict = document.getElementById('verdict');
const score = document.getElementById('score');
// Each question by the step, from 1, it comes before.
export const questionAt = new Map(Array.from(document.querySelectorAll('template.question'),
  (template) => [Number(template.dataset.step) + 1, template]));
const results = new Map(); // each question's latest answer, right or not
const firstTries = new Map(); // each question's first answer: its words, and whether right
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
  const right = template.dataset.right.split(' ').includes(value);
  const chosen = template.content.querySelector(`button[data-value="${value}"]`);
  if (!right && !chosen && template.dataset.other === undefined) return;
  const words = chosen ? chosen.lastChild.textContent.trim() : clickedWords(value);
  results.set(template, right);
  if (!firstTries.has(template)) firstTries.set(template, { words, right });
  endQuestion(true);
  show(target);
  verdict.dataset.right = String(right);
  const wrong = chosen ? chosen.dataset.because : template.dataset.other.replace('{answer}', words);
  verdict.textContent = (right ? 'Right. ' : `Not right. ${wrong} `) + template.dataset.why;
  verdict.hidden = false;
  verdict.focus();
  score.textContent = [...results.values()].filter(Boolean).length + ' of ' + results.size;
  firstTriesText.textContent = 'first tries: ' + firstTryScore();
}
const firstTryScore = () => [...firstTries.values()].filter((first) => first.right).length + ' of ' + firstTries.size;

// What a learner hands in: the run, by its title and its trace's
// fingerprint; each question answered, by its step and kind, with the first
// answer and whether it was right; and the first-try score. Put on the
// clipboard where the browser lets the page, and shown for copying by hand.
const panelData = document.getElementById('practice-panel').dataset;
const resultsBox = document.getElementById('results');
function resultsText() {
  const asked = [...document.querySelectorAll('template.question')].filter((template) => firstTries.has(template));
  return [`Practice results: ${panelData.run} (trace ${panelData.fingerprint})`,
    ...asked.map((template) => {
      const { words, right } = firstTries.get(template);
      return `Step ${labels[Number(template.dataset.step)]} (${template.dataset.kind}): ${words}, ${right ? 'right' : 'wrong'}`;
    }),
    `First tries: ${firstTryScore()} right`].join('\n');
}
export function copyResults() {
  const text = resultsText();
  resultsBox.textContent = text;
  resultsBox.hidden = false;
  navigator.clipboard?.writeText(text).catch(() => {});
}
export function togglePractice() {
  state.practising = !state.practising;
  practiceButton.setAttribute('aria-pressed', String(state.practising));
  panel.hidden = !state.practising;
  main.classList.toggle('practising', state.practising);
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
