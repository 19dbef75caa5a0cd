import { state } from './state.js';
import { placeOf, isPrintedPlace, labelOf } from './places.js';
import { parseMarks } from './marks.js';
import { drawAllParts } from './restyle.js';
import { pieceById } from './pieces.js';

// The steps are the trace's printed lines and, between them, the steps the
// trace does not print, each an item that carries what the tool worked out
// for it: which pieces take which marks, the pieces it is about, the
// addresses it prints, its call stack and its caption.
export const traceList = document.getElementById('trace');
export const lines = traceList.querySelectorAll('li');
export const total = lines.length;
export const labels = Array.from(lines, (item) => placeOf(item.id));
export const printedCount = labels.filter(isPrintedPlace).length;
export const stepOf = new Map(labels.map((label, k) => [label, k + 1]));
export const isPrinted = (n) => isPrintedPlace(labels[n - 1]);
export const labelAt = (n) => labelOf(labels[n - 1], traceList.dataset);

const words = (text) => (text ? text.split(' ') : []);
export const steps = Array.from(lines, (item) => ({
  changes: parseMarks(item.dataset.marks),
  focus: words(item.dataset.focus).map((piece) => pieceById('p' + piece)),
  onMap: words(item.dataset.map), // the map's pieces the caption names, by their first piece
  self: item.dataset.this ? pieceById('p' + item.dataset.this) : null,
  prints: words(item.dataset.prints),
  stack: words(item.dataset.stack),
  caption: item.dataset.caption,
}));
// The one block's words, and whether it is drawn gone whole: each step that
// changes them says so, and they hold until the next that does.
steps.reduce((before, step, k) => {
  step.block = { words: lines[k].dataset.blockWords ?? before.words, gone: lines[k].dataset.blockGone ?? before.gone };
  return step.block;
}, { words: '', gone: '' });

// The lines that print each address.
export const printedBy = new Map();
steps.forEach((step, k) => {
  for (const address of step.prints) {
    if (!printedBy.has(address)) printedBy.set(address, []);
    printedBy.get(address).push(k);
  }
});

// The line numbers, beside the list rather than as its markers: a browser
// redoes every marker of a long list when one item changes.
const numbers = document.createElement('div');
numbers.className = 'numbers';
numbers.setAttribute('aria-hidden', 'true');
export const parts = traceList.getElementsByTagName('ol');
// A narrow trace sets each step not printed on two lines (page.css).
const twoLines = matchMedia('(max-width: 439px), (min-width: 1100px) and (max-width: 1239px)');
export function number() {
  const unprinted = state.hiding ? 0 : twoLines.matches ? 2 : 1;
  numbers.textContent = labels
    .filter((label) => unprinted || isPrintedPlace(label))
    .map((label) => (isPrintedPlace(label) ? label + '.' : '\n'.repeat(unprinted - 1)))
    .join('\n');
  // Each part's height while out of view; and drawn once more, even one
  // drawn while the page was still loading, at its height now.
  for (const part of parts) {
    part.style.setProperty('--lines', part.querySelectorAll('li:not([id*="."])').length +
      unprinted * part.querySelectorAll('li[id*="."]').length);
  }
  drawAllParts(traceList);
}
number();
twoLines.addEventListener('change', number);
traceList.prepend(numbers);

// The other lines that print an address this step prints, as links to
// them, for a window too small to show them beside it.
const seenOn = document.createElement('span');
seenOn.className = 'seen-on';
const mostLinks = 6;
export function linkLines(first, again) {
  seenOn.replaceChildren();
  const list = (text, set) => {
    if (!set.size) return;
    const sorted = [...set].sort((a, b) => a - b);
    seenOn.append((seenOn.childNodes.length ? ' ' : '') + text + ' ');
    sorted.slice(0, mostLinks).forEach((k, i) => {
      const link = document.createElement('a');
      link.href = '#' + labels[k];
      link.textContent = 'line ' + labels[k];
      seenOn.append(...(i ? [', ', link] : [link]));
    });
    seenOn.append(sorted.length > mostLinks ? ' and ' + (sorted.length - mostLinks) + ' more.' : '.');
  };
  list('First printed on', first);
  list('Printed again on', again);
  return seenOn.childNodes.length ? seenOn : '';
}
