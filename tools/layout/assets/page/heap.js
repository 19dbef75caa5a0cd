import { state } from './state.js';
import { drawAllParts } from './restyle.js';
import { pieceMarks } from './picture.js';
import { revealStep } from './navigation.js';

// The heap by address: each entry takes the marks of the picture's pieces
// it stands for (a block, those of its first cell), with the halo where any
// of them has it; each gap shows over the steps it lasts.
export const mapPane = document.getElementById('map');
const twins = new Map();
mapPane.querySelectorAll('[data-first]').forEach((entry) => {
  const twin = { entry, kind: entry.getAttribute('class'), first: Number(entry.dataset.first),
    last: Number(entry.dataset.last), element: entry.querySelector('.element'),
    placed: entry.parentElement.classList.contains('strip') };
  for (let k = twin.first; k <= twin.last; ++k) {
    if (!twins.has('p' + k)) twins.set('p' + k, []);
    twins.get('p' + k).push(twin);
  }
});
const gaps = Array.from(mapPane.querySelectorAll('[data-gap]'), (gap) => ({
  gap, from: Number(gap.dataset.from), until: gap.dataset.until ? Number(gap.dataset.until) : Infinity, on: null,
}));

// The same elements as one block, of the shape the tool gives: each
// element straight after the one before, row after row.
export const oneBlock = document.getElementById('one-block');
const blockCells = new Map();
const cellList = [];
const blockList = document.createElement('div');
if (oneBlock.dataset.rows) {
  const [rows, columns, size] = ['rows', 'columns', 'elementBytes'].map((name) => Number(oneBlock.dataset[name]));
  blockList.className = 'cells';
  blockList.setAttribute('role', 'list');
  let offset = 0;
  for (let i = 0; i < rows; ++i) {
    for (let j = 0; j < columns; ++j, offset += size) {
      const cell = document.createElement('li');
      cell.setAttribute('role', 'listitem');
      cell.dataset.role = `cell ${i} ${j}`;
      cell.dataset.offset = String(offset);
      cell.textContent = `[${i}][${j}] +${cell.dataset.offset}`;
      blockCells.set(cell.dataset.role, { cell, kind: j ? 'cell' : 'cell row-start' });
      cellList.push(cell);
    }
  }
  // Every cell as wide as the widest, so that lines hold the same number.
  blockList.style.setProperty('--chars', String(Math.max(...cellList.map((cell) => cell.textContent.length))));
  oneBlock.appendChild(blockList);
}

// The cells in runs of whole lines, each drawn only near the pane's view:
// a step then redraws the lines about its cell, not the whole block. A run
// ends where a line does, so the block reads on from run to run unbroken.
const linesInRun = 8;
let cellsInLine = 0;
function runs(count) {
  const size = count * linesInRun;
  const wanted = Math.ceil(cellList.length / size);
  for (let k = 0; k < wanted; ++k) {
    const run = blockList.children[k] || blockList.appendChild(document.createElement('div'));
    run.setAttribute('role', 'none');
    run.replaceChildren(...cellList.slice(k * size, (k + 1) * size));
    run.style.setProperty('--lines', String(Math.ceil(run.children.length / count)));
  }
  while (blockList.children.length > wanted) blockList.lastElementChild.remove();
}
runs(cellList.length || 1); // one line, until the pane is laid out
function lineUp() {
  if (!cellList.length || !blockList.clientWidth) return;
  const room = blockList.clientWidth - parseFloat(getComputedStyle(blockList).paddingLeft) -
    parseFloat(getComputedStyle(blockList).paddingRight);
  let count = Math.min(cellList.length, Math.max(1, Math.floor(room / cellList[0].getBoundingClientRect().width)));
  // The lines as the browser wraps them: one cell more or fewer where a
  // width's rounding differs from that reckoning.
  for (let tries = 0; tries < 3; ++tries) {
    if (count !== cellsInLine) runs((cellsInLine = count));
    const first = cellList[0].offsetTop;
    if (count > 1 && cellList[count - 1].offsetTop !== first) count -= 1;
    else if (count < cellList.length && cellList[count].offsetTop === first) count += 1;
    else break;
  }
  // Zoomed, the runs change height even where their lines do not change.
  drawAllParts(blockList);
}
lineUp();
// Wider, narrower or zoomed: the step's cell is brought into view again.
const reLineUp = new ResizeObserver(() => {
  lineUp();
  if (state.line) revealStep();
});
reLineUp.observe(oneBlock);
if (cellList.length) reLineUp.observe(cellList[0]);

// The map's entries and the one block's cells for the pieces touched.
export function drawHeap(n, step, touched) {
  const ids = new Set(step.focus.map((piece) => piece.id));
  const redraw = new Set();
  for (const id of touched) for (const twin of twins.get(id) || []) redraw.add(twin);
  for (const twin of redraw) {
    let focused = -1;
    for (let k = twin.first; k <= twin.last && focused < 0; ++k) if (ids.has('p' + k)) focused = k;
    twin.entry.setAttribute('class', twin.kind + ' ' + [...pieceMarks.get('p' + twin.first)].join(' ') +
      (focused >= 0 ? ' focus' : ''));
    if (twin.element && focused >= 0) {
      const share = 100 / (twin.last - twin.first + 1);
      twin.element.style.left = (focused - twin.first) * share + '%';
      twin.element.style.width = share + '%';
    }
  }
  // The entries in sight, the placed one of a piece once its address is
  // printed: from the first on the map to the last, the first piece the
  // step is about kept in sight where they do not all fit.
  state.mapFocus = null;
  const inSight = step.focus.map((piece) => (twins.get(piece.id) || [])
    .find((t) => t.placed === t.entry.classList.contains('shown'))).filter(Boolean);
  if (inSight.length) {
    const order = (a, b) => (a.entry.compareDocumentPosition(b.entry) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);
    const sorted = [...inSight].sort(order);
    state.mapFocus = [inSight[0].entry, sorted[0].entry, sorted[sorted.length - 1].entry];
  }
  for (const gap of gaps) {
    const on = gap.from <= n && n < gap.until;
    if (gap.on !== on) gap.gap.hidden = !(gap.on = on);
  }
  state.blockFocus = null;
  for (const id of touched) {
    const piece = document.getElementById(id);
    const twin = blockCells.get(piece.dataset.role);
    if (!twin) continue;
    // A cell given back shows as gone here too, whatever was written in it.
    const marks = pieceMarks.get(id);
    const gone = ['released', 'reclaimed'].find((name) => marks.has(name));
    const focused = ids.has(id);
    twin.cell.setAttribute('class', twin.kind + (gone ? ' ' + gone : marks.has('written') ? ' written' : '') +
      (focused ? ' focus' : ''));
    if (focused) state.blockFocus = twin.cell;
  }
}
