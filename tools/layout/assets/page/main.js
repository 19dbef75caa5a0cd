import { state } from './state.js';
import { traceList, lines } from './trace.js';
import { figure, fit, zoomIn, zoomOut } from './picture.js';
import { mapPane } from './heap.js';
import { practiceButton, answer, chooseNumber, copyResults, startAgain, togglePractice } from './practice.js';
import { buildFrames, drawStoryboard, readChosenFrames, showFrameChoices } from './print.js';
import { show, showAddress, go, firstStep, lastStep, togglePlay, hideButton, toggleHiding, toggleLecture, narrow,
  view, viewButtons, showKey, toggleKey, closeKey } from './navigation.js';

// A button that shows or hides a part of the page.
function folding(button, part, open) {
  const set = (shown) => {
    part.hidden = !shown;
    button.setAttribute('aria-expanded', String(shown));
  };
  set(open);
  button.addEventListener('click', () => set(part.hidden));
}
const roomy = matchMedia('(min-width: 1100px) and (min-height: 1000px)').matches;
folding(document.getElementById('keys-button'), document.getElementById('keys'), roomy);
showKey(roomy);
document.getElementById('marks').addEventListener('click', toggleKey);
const framesButton = document.getElementById('frames-button');
folding(framesButton, document.getElementById('frames'), false);
framesButton.addEventListener('click', showFrameChoices);

// The pieces and lines themselves answer too: a piece of the picture or of
// the map, a line of the trace.
figure.addEventListener('click', (event) => {
  const piece = event.target.closest('g.piece');
  if (piece && state.asking) answer(piece.id);
});
mapPane.addEventListener('click', (event) => {
  const entry = event.target.closest('[data-first]');
  if (entry && state.asking) answer('p' + entry.dataset.first);
});
traceList.addEventListener('click', (event) => {
  const item = event.target.closest('li');
  if (!item) return;
  const k = Array.prototype.indexOf.call(lines, item);
  if (state.asking) answer('l' + k);
  else show(k + 1);
});

document.getElementById('first').addEventListener('click', () => show(firstStep()));
document.getElementById('back').addEventListener('click', () => go(-1));
document.getElementById('next').addEventListener('click', () => go(1));
document.getElementById('last').addEventListener('click', () => show(lastStep()));
document.getElementById('play').addEventListener('click', togglePlay);
hideButton.addEventListener('click', toggleHiding);
document.getElementById('zoom-in').addEventListener('click', zoomIn);
document.getElementById('zoom-out').addEventListener('click', zoomOut);
document.getElementById('fit').addEventListener('click', fit);
practiceButton.addEventListener('click', togglePractice);
document.getElementById('copy-results').addEventListener('click', copyResults);
// Starting again starts at the first step, where the first question comes.
document.getElementById('start-again').addEventListener('click', () => {
  startAgain();
  show(firstStep());
});
document.getElementById('lecture').addEventListener('click', toggleLecture);
for (const [name, button] of Object.entries(viewButtons)) button.addEventListener('click', () => view(name));
window.addEventListener('hashchange', showAddress);

// The rule the page states: the left and right arrows step wherever the
// focus is; with Shift they scroll the focused pane sideways instead. The
// up and down arrows are left to the browser, which scrolls the focused pane.
const sideways = (direction) => () => {
  const pane = document.activeElement;
  if (pane && pane.tabIndex === 0 && pane.scrollWidth > pane.clientWidth) {
    pane.scrollLeft += direction * 40; // not scrollBy, for WebKitGTK, as in scrollPanes
  }
};
// A key for a view does nothing in a wide window, which shows them all, and
// is left to the browser there.
const narrowView = (name) => (narrow() ? view(name) : false);
const keys = {
  ArrowRight: () => go(1),
  ArrowLeft: () => go(-1),
  Home: () => show(firstStep()),
  End: () => show(lastStep()),
  ' ': togglePlay,
  '+': zoomIn,
  '=': zoomIn,
  '-': zoomOut,
  0: fit,
  p: () => narrowView('program'),
  r: () => narrowView('run'),
  m: () => narrowView('map'),
  l: toggleLecture,
  k: toggleKey,
  Escape: closeKey,
};
for (let k = 1; k <= 9; ++k) keys[k] = chooseNumber(k);
// + is a shifted key on many keyboards.
const shifted = { ArrowRight: sideways(1), ArrowLeft: sideways(-1), '+': zoomIn };
// Two exceptions to the rule: in the name field every key types, and space
// on a question's choice presses that choice.
const typing = (target) => target instanceof HTMLInputElement && target.type === 'text';
const choosing = (event) => event.key === ' ' && event.target instanceof Element &&
  event.target.matches('#question button[data-value]');
document.addEventListener('keydown', (event) => {
  const action = (event.shiftKey ? shifted : keys)[event.key];
  if (!action || event.altKey || event.ctrlKey || event.metaKey || typing(event.target) || choosing(event)) return;
  if (action() !== false) event.preventDefault();
});

const asked = new URLSearchParams(location.search);
readChosenFrames(asked.get('frames'));
buildFrames();
// Drawn as the page is printed, each time afresh: the frames' copies would
// otherwise cost every step a little.
window.addEventListener('beforeprint', () => {
  buildFrames();
  drawStoryboard();
});
if (asked.has('practice')) togglePractice();
if (asked.has('lecture')) toggleLecture();
showAddress();
