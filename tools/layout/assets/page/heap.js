import { state } from './state.js';
import { drawAllParts } from './restyle.js';
import { pieceMarks, pictureText } from './picture.js';
import { pieces, pieceById } from './pieces.js';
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
// A piece given back, or taken back, says so in the legend's words, which
// its marks show or hide, on the map and in a printed frame's copy of it.
for (const entry of mapPane.querySelectorAll('[data-first]')) {
  for (const name of ['released', 'reclaimed']) {
    const note = entry.appendChild(document.createElement('span'));
    note.className = name + '-note';
    note.textContent = ', ' + document.querySelector(`#legend .swatch.${name}`).closest('li').dataset.says;
  }
}
const gaps = Array.from(mapPane.querySelectorAll('[data-gap]'), (gap) => ({
  gap, from: Number(gap.dataset.from), until: gap.dataset.until ? Number(gap.dataset.until) : Infinity, on: null,
}));

// The same elements as one block, of the shape the tool gives: each
// element straight after the one before, a row of int[R][C] on a line of
// its own, as the offsets run. A row too long for its pane wraps at whole
// cells, and goes on indented under its own start.
export const oneBlock = document.getElementById('one-block');
// A cell's words: its index and its offset, or what stands in the offset's place.
export const cellText = (cell, offset) => `[${cell.dataset.role.split(' ').slice(1).join('][')}] +${offset}`;
export const blockCells = new Map(); // by role: each cell, and its kind
// The words the tool gives the step on what the real pieces have given back,
// and how the whole block is drawn: gone all at once, or each cell as main
// wrote it, never freed a row at a time.
const blockSays = oneBlock.querySelector('.block-words');
const blockSoFar = blockSays?.querySelector('.so-far');
let blockDrawn = { words: '', gone: '' };
const blockList = document.createElement('div');
if (oneBlock.dataset.rows) {
  const [rows, columns, size] = ['rows', 'columns', 'elementBytes'].map((name) => Number(oneBlock.dataset[name]));
  blockList.className = 'cells';
  blockList.setAttribute('role', 'list');
  let widest = 0;
  for (let i = 0, offset = 0; i < rows; ++i) {
    // Each row drawn only near the pane's view: a step then redraws the row
    // of its cell, not the whole block. A row is a div of role none, so its
    // cells are divs too: an li may stand only in a list element.
    const line = blockList.appendChild(document.createElement('div'));
    line.setAttribute('role', 'none');
    line.dataset.row = String(i);
    // Written as markup, a row at once: thousands of cells made one by one
    // would hold up the page's first paint. Each word is digits and brackets.
    const words = [];
    for (let j = 0; j < columns; ++j, offset += size) {
      const text = `[${i}][${j}] +${offset}`;
      words.push(`<div role="listitem" class="cell" data-role="cell ${i} ${j}" data-offset="${offset}">${text}</div>`);
      widest = Math.max(widest, text.length);
    }
    line.innerHTML = words.join('');
    for (const [j, cell] of Array.from(line.children).entries()) {
      blockCells.set(cell.dataset.role, { cell, kind: j ? 'cell' : 'cell row-start' });
    }
  }
  // Every cell as wide as the widest, so that the rows' cells line up.
  blockList.style.setProperty('--chars', String(widest));
  oneBlock.appendChild(blockList);
}
// Wider, narrower or zoomed: every row is drawn again at its new height, and
// the step's cell brought into view again.
new ResizeObserver(() => {
  drawAllParts(blockList);
  if (state.line) revealStep();
}).observe(oneBlock);

// Room for the map to show at once all the pieces the step's caption names
// on it: the pane is as tall as they need, at the map's text size as it is,
// where that is more than its own height, taking the room from the picture
// above it, up to 45 % of the window (both the style's rule).
const heap = document.getElementById('heap');
export function mapRoomWanted() {
  const [, first, last] = state.mapFocus ?? [];
  if (!state.mapNamed || !first) return 0;
  const span = last.getBoundingClientRect().bottom - first.getBoundingClientRect().top;
  const chrome = mapPane.querySelector('h2').offsetHeight + 12; // the heading, the list's padding, the borders
  return Math.ceil(span + chrome);
}
let roomGiven = 0;
export function giveMapRoom(room) {
  if (room === roomGiven) return;
  roomGiven = room;
  heap.style.setProperty('--map-room', room + 'px');
}
// Gives the picture back `lacks` px of the map's room, where the map's pane
// can be that much lower than it is.
export function giveBackRoom(lacks) {
  const height = heap.getBoundingClientRect().height;
  if (lacks <= height - parseFloat(getComputedStyle(heap).minHeight)) giveMapRoom(Math.floor(height - lacks));
}
// The map's text at the picture's scale; the one block's follows it once the scale is chosen.
export function mapText(scale) {
  const size = pictureText * scale + 'px';
  if (mapPane.style.fontSize !== size) mapPane.style.fontSize = size;
}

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
  // printed: those the caption names, or else those the step is about; from
  // the first on the map to the last, the first of them kept in sight where
  // they do not all fit.
  state.mapFocus = null;
  const shownTwin = (id) => (twins.get(id) || []).find((t) => t.placed === t.entry.classList.contains('shown'));
  const named = step.onMap.map((piece) => shownTwin('p' + piece)).filter(Boolean);
  state.mapNamed = named.length > 0;
  const inSight = named.length ? named : step.focus.map((piece) => shownTwin(piece.id)).filter(Boolean);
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
  if (!blockSays) return;
  if (step.block.words !== blockDrawn.words) {
    blockSoFar.textContent = step.block.words;
    blockSays.hidden = !step.block.words;
  }
  const regone = step.block.gone !== blockDrawn.gone;
  blockDrawn = step.block;
  const cells = regone ? [...blockCells.keys()].map((role) => cellPiece(role)) : [...touched];
  for (const id of cells) {
    const piece = pieceById(id);
    const twin = blockCells.get(piece.dataset.role);
    if (!twin) continue;
    const focused = ids.has(id);
    const drawn = blockDrawn.gone || (pieceMarks.get(id).has('written') ? 'written' : '');
    twin.cell.setAttribute('class', twin.kind + (drawn ? ' ' + drawn : '') + (focused ? ' focus' : ''));
    if (focused) state.blockFocus = twin.cell;
  }
}

// The picture's piece of a cell of the one block, by its role.
let cellPieces = null;
function cellPiece(role) {
  cellPieces ??= new Map(pieces.filter((piece) => piece.classList.contains('cell'))
    .map((piece) => [piece.dataset.role, piece.id]));
  return cellPieces.get(role);
}
