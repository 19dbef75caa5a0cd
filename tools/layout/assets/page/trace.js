import { state } from './state.js';
import { placeOf, isPrintedPlace, labelOf } from './places.js';
import { parseMarks } from './marks.js';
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
// A step's data is read off its item when first wanted, and kept: a large
// run has thousands of steps, which the load would otherwise all read.
const remember = (step, name, value) => {
  Object.defineProperty(step, name, { value });
  return value;
};
class Step {
  constructor(item, k) {
    this.item = item;
    this.k = k;
  }
  get changes() { return remember(this, 'changes', parseMarks(this.item.dataset.marks)); }
  get focus() { return remember(this, 'focus', words(this.item.dataset.focus).map((piece) => pieceById('p' + piece))); }
  // The map's pieces the caption names, by their first piece.
  get onMap() { return remember(this, 'onMap', words(this.item.dataset.map)); }
  get self() { return remember(this, 'self', this.item.dataset.this ? pieceById('p' + this.item.dataset.this) : null); }
  get prints() { return remember(this, 'prints', words(this.item.dataset.prints)); }
  get stack() { return remember(this, 'stack', words(this.item.dataset.stack)); }
  get caption() { return remember(this, 'caption', this.item.dataset.caption); }
  // The one block's words, and whether it is drawn gone whole: each step
  // that changes them says so, and they hold until the next that does.
  get block() {
    let j = this.k;
    while (j > 0 && !Object.hasOwn(steps[j - 1], 'block')) --j;
    let before = j ? steps[j - 1].block : { words: '', gone: '' };
    for (; j <= this.k; ++j) {
      const { blockWords, blockGone } = steps[j].item.dataset;
      before = remember(steps[j], 'block', { words: blockWords ?? before.words, gone: blockGone ?? before.gone });
    }
    return before;
  }
}
export const steps = Array.from(lines, (item, k) => new Step(item, k));

// The lines that print an address, found when a step first prints one.
let printers = null;
export function printedBy(address) {
  if (!printers) {
    printers = new Map();
    for (const item of traceList.querySelectorAll('li[data-prints]')) {
      for (const printed of item.dataset.prints.split(' ')) {
        if (!printers.has(printed)) printers.set(printed, []);
        printers.get(printed).push(stepOf.get(placeOf(item.id)) - 1);
      }
    }
  }
  return printers.get(address);
}

// The line numbers, beside the list rather than as its markers: a browser
// redoes every marker of a long list when one item changes. A part's numbers
// stand in a block of their own, drawn only near the view as the part is:
// one text of thousands of lines would be laid out whole at every load.
const numbers = document.createElement('div');
numbers.className = 'numbers';
numbers.setAttribute('aria-hidden', 'true');
export const parts = traceList.getElementsByTagName('ol');
const partLines = [];
for (let k = 0, first = 0; k < parts.length; first += parts[k++].children.length) {
  const block = numbers.appendChild(document.createElement('div'));
  const own = labels.slice(first, first + parts[k].children.length);
  const printed = own.filter(isPrintedPlace).length;
  partLines.push({ part: parts[k], block, labels: own, printed, others: own.length - printed });
}
// A narrow trace sets each step not printed on two lines (page.css).
const twoLines = matchMedia('(max-width: 439px), (min-width: 1100px) and (max-width: 1239px)');
export function number() {
  const unprinted = state.hiding ? 0 : twoLines.matches ? 2 : 1;
  // The blocks' texts, one after another, are the numbers' one text, a line each.
  const texts = partLines.map(({ labels: own }) => own
    .filter((label) => unprinted || isPrintedPlace(label))
    .map((label) => (isPrintedPlace(label) ? label + '.' : '\n'.repeat(unprinted - 1))));
  const last = texts.findLastIndex((rows) => rows.length);
  partLines.forEach(({ part, block, printed, others }, k) => {
    const rows = texts[k];
    // Each part's height, drawn or not.
    const height = printed + unprinted * others;
    part.style.setProperty('--lines', height);
    block.style.setProperty('--lines', height);
    block.textContent = rows.join('\n') + (rows.length && k < last ? '\n' : '');
  });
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
