import { state } from './state.js';
import { stepNamed } from './places.js';
import { shiftToShow, shiftToFollow, scrollPanes } from './scroll.js';
import { mark, markWanted } from './restyle.js';
import { traceList, lines, total, labels, printedCount, stepOf, isPrinted, labelAt, steps, printedBy, linkLines,
  number } from './trace.js';
import { figure, marksAt, drawPieces, settle } from './picture.js';
import { mapPane, oneBlock, drawHeap } from './heap.js';
import { source, showRunning, showStack } from './program.js';
import { questionAt, hideVerdict, ask, endQuestion, hideAhead } from './practice.js';

export const main = document.querySelector('main');
const caption = document.getElementById('caption');
// Where the step stands in the run, at the caption's start: its length
// changes from step to step, and the caption's room does not.
const counter = document.createElement('b');
counter.className = 'counter';
const playButton = document.getElementById('play');
let located = new Map(); // the current trace line and statement, with their aria-current

export function show(n) {
  n = Math.min(Math.max(n, 1), total);
  if (state.asking) endQuestion();
  hideVerdict();
  const step = steps[n - 1];
  const before = state.line ? steps[state.line - 1] : { focus: [], self: null };
  const touched = new Set([...before.focus, ...step.focus, before.self, step.self].filter(Boolean).map((p) => p.id));
  marksAt(n, touched);
  drawPieces(step, touched);
  drawHeap(n, step, touched);
  const wasLocated = located;
  located = new Map([[lines[n - 1], 'step']]);
  state.line = n;
  mark(lines[n - 1], 'current');
  // The other lines that print an address this one prints: the line that
  // first printed it stands out from those that print it again.
  const first = new Set();
  const again = new Set();
  for (const address of step.prints) {
    const [origin, ...others] = printedBy(address);
    if (origin !== n - 1) first.add(origin);
    for (const k of others) if (k !== n - 1) again.add(k);
  }
  for (const k of first) mark(lines[k], 'origin');
  for (const k of again) mark(lines[k], 'match');
  state.statementLines = showStack(step, located);
  markWanted();
  showRunning(step);
  for (const [element, value] of wasLocated) if (located.get(element) !== value) element.removeAttribute('aria-current');
  for (const [element, value] of located) if (wasLocated.get(element) !== value) element.setAttribute('aria-current', value);
  counter.textContent = labelAt(n) + ': ';
  // A link focused in the caption goes with it; the focus stays in the caption.
  const linkFocused = caption.contains(document.activeElement) && document.activeElement !== caption;
  // In practice the lines ahead stay unread, in the caption's links too.
  const linked = state.practising ? new Set([...again].filter((k) => k < n - 1)) : again;
  caption.replaceChildren(counter, step.caption, linkLines(first, linked));
  if (linkFocused) caption.focus();
  hideAhead();
  // Every change made, the picture's scale and the map's room are chosen,
  // and the panes scrolled to the step.
  settle();
  clearTimeout(state.addressTimer);
  state.addressTimer = setTimeout(writeAddress, addressDelay);
  if (n === lastStep()) pause();
}

// The address names the step shown. It is rewritten once the learner stays
// on a step, not at every step of a held key: on a large page rewriting it
// costs milliseconds in every engine, and Firefox then reads the whole page
// again to see whether it is an article. An address the learner went to
// meanwhile is left for its hashchange to show.
const addressDelay = 300; // ms, longer than a held key repeats
function writeAddress() {
  if (location.hash !== state.address) return;
  const named = '#' + labels[state.line - 1];
  if (named === state.address) return;
  try {
    history.replaceState(null, '', named);
  } catch {
    // Some browsers refuse to rewrite the address of a file opened from disk.
  }
  state.address = location.hash;
}

// The step the address names, and at once the address of that step (#N
// past the last line names the last line): no step is held here, and a
// driver or a reader of the address sees it right from the start.
export function showAddress() {
  state.address = location.hash;
  show(stepNamed(location.hash, stepOf, printedCount, { first: firstStep(), last: lastStep() }));
  clearTimeout(state.addressTimer);
  writeAddress();
}

// Scrolls each pane shown to what the step is about: the whole statement,
// the current line, the first piece. Every pane is measured first, then
// every pane scrolled, so that the page is laid out once.
export function revealStep() {
  if (!state.line) return;
  const alone = narrow() ? state.shownView : null;
  const moves = [];
  const statement = state.statementLines;
  if (statement && alone !== 'run' && alone !== 'map') moves.push([source, shiftToShow(source, statement[0], statement[1])]);
  if (alone === null || alone === 'run') {
    moves.push([traceList, shiftToShow(traceList, lines[state.line - 1])]);
    // All the pieces it is about, where they fit; else the first.
    const focus = steps[state.line - 1].focus;
    if (focus.length) moves.push([figure, shiftToFollow(figure, focus)]);
  }
  if (alone === null || alone === 'map') {
    if (state.mapFocus) {
      const [about, first, last] = state.mapFocus;
      const span = last.getBoundingClientRect().bottom - first.getBoundingClientRect().top;
      moves.push([mapPane, span <= mapPane.clientHeight ? shiftToShow(mapPane, first, last) : shiftToShow(mapPane, about)]);
    }
    if (state.blockFocus) moves.push([oneBlock, shiftToShow(oneBlock, state.blockFocus)]);
  }
  scrollPanes(moves);
}

// In a narrow window, the run, the program or the map.
const views = document.getElementById('views');
export const viewButtons = { run: document.getElementById('view-run'), program: document.getElementById('view-program'),
  map: document.getElementById('view-map') };
export const narrow = () => getComputedStyle(views).display !== 'none';
export function view(name) {
  state.shownView = name;
  main.classList.toggle('program-view', name === 'program');
  main.classList.toggle('map-view', name === 'map');
  for (const [which, button] of Object.entries(viewButtons)) button.setAttribute('aria-pressed', String(which === name));
  settle();
}

// The key to the marks, behind its button and k; Escape closes it.
const legend = document.getElementById('legend');
const marksButton = document.getElementById('marks');
export function showKey(shown) {
  legend.hidden = !shown;
  marksButton.setAttribute('aria-expanded', String(shown));
}
export const toggleKey = () => showKey(legend.hidden);
export const closeKey = () => (legend.hidden ? false : showKey(false));

// The lecture view: the caption, the running code and the picture, large,
// the program and the trace, and the map, a view away as in a narrow window.
// The key, which stands over the words there, opens closed, and is as it was
// once the view is left.
const lectureButton = document.getElementById('lecture');
let keyBefore = false;
export function toggleLecture() {
  state.lecture = !state.lecture;
  if (state.lecture) keyBefore = !legend.hidden;
  showKey(!state.lecture && keyBefore);
  document.body.classList.toggle('lecture', state.lecture);
  lectureButton.setAttribute('aria-pressed', String(state.lecture));
  view('run');
}

// The steps that can be shown: all of them, or the printed lines alone.
const shown = (n) => !state.hiding || isPrinted(n);
function nextStep(from, direction) {
  for (let n = from + direction; n >= 1 && n <= total; n += direction) if (shown(n)) return n;
  return from;
}
export const firstStep = () => (shown(1) ? 1 : nextStep(1, 1));
export const lastStep = () => (shown(total) ? total : nextStep(total, -1));
// In practice mode a step forward onto a question, or past one among the
// steps not printed, asks it first; a step forward while it is asked shows
// the step unanswered.
export function go(direction) {
  const target = state.asking && direction > 0 ? state.asking.target : nextStep(state.line, direction);
  if (state.practising && !state.asking && direction > 0) {
    for (let n = state.line + 1; n <= target; ++n) if (questionAt.has(n)) return ask(questionAt.get(n), target);
  }
  return show(target);
}

export function pause() {
  clearInterval(state.timer);
  state.timer = null;
  playButton.textContent = 'play';
  playButton.setAttribute('aria-pressed', 'false');
}
function play() {
  if (state.line === lastStep()) show(firstStep());
  state.timer = setInterval(() => go(1), 700);
  playButton.textContent = 'pause';
  playButton.setAttribute('aria-pressed', 'true');
}
export function togglePlay() {
  if (state.timer === null) play();
  else pause();
}

// Hiding the steps not printed keeps the place at the line they follow;
// showing them again keeps the line in view.
export const hideButton = document.getElementById('unprinted');
export function toggleHiding() {
  state.hiding = !state.hiding;
  traceList.classList.toggle('hide-unprinted', state.hiding);
  hideButton.setAttribute('aria-pressed', String(state.hiding));
  hideButton.textContent = state.hiding ? 'show steps not printed' : 'hide steps not printed';
  number();
  if (!shown(state.line)) {
    const before = nextStep(state.line, -1);
    show(before !== state.line ? before : firstStep());
  } else revealStep();
}
