import { state } from './state.js';
import { slices, pieces, pieceById, regionOf, openEnd, drawParts } from './pieces.js';
import { applyChanges } from './marks.js';
import { steps } from './trace.js';
import { giveBackRoom, giveMapRoom, mapRoomWanted, mapText, oneBlock } from './heap.js';
import { largestFitting } from './fit.js';
import { narrow, revealStep } from './navigation.js';

export const figure = document.getElementById('figure');
const picture = document.getElementById('picture');
export const kinds = new Map(pieces.map((piece) => [piece.id, piece.getAttribute('class')]));
const regions = { stack: ", in main's stack frame", heap: ', on the heap' };
// The marks the legend puts in words, for the text beside the picture.
const says = new Map(
  Array.from(document.querySelectorAll('#legend [data-says]'), (item) => [
    item.querySelector('.swatch').classList[1],
    item.dataset.says,
  ]),
);

// Each piece drawn as one sentence: its own texts, each a phrase however
// many lines the picture draws it on, which its marks show or hide as in
// the picture, then where it lives and the words for its marks. The items
// go in a group for each slice, each drawn only near the view, which the
// list never is: a browser then redoes the group of an item changed, not
// the whole list. The groups are divs of role none, so the items are divs
// too, each a listitem: an li may stand only in a list element.
const memory = document.getElementById('memory');
const groups = slices.map(() => {
  const group = memory.appendChild(document.createElement('div'));
  group.setAttribute('role', 'none');
  return group;
});
const described = new Map();
function describe(piece) {
  const item = document.createElement('div');
  item.setAttribute('role', 'listitem');
  // this, given back and taken back are said in the item's words, from the
  // legend, not as texts of the piece.
  piece.querySelectorAll('text:not(.this-note, .released-note, .reclaimed-note)').forEach((text, k) => {
    const span = item.appendChild(document.createElement('span'));
    if (text.hasAttribute('class')) span.setAttribute('class', text.getAttribute('class'));
    const value = text.classList.contains('value') ? 'value ' : '';
    span.textContent = (k ? ', ' : '') + value + text.textContent;
  });
  const region = item.appendChild(document.createElement('span'));
  region.className = 'region';
  region.textContent = regions[regionOf(piece)] || '';
  const said = item.appendChild(document.createElement('span'));
  said.className = 'says';
  const made = { item, said };
  sayMarks(made, piece.id, marksOf(piece, pieceMarks.get(piece.id), stepDrawn));
  return made;
}
const describedOf = (id) => {
  if (!described.has(id)) described.set(id, describe(pieceById(id)));
  return described.get(id);
};

// A piece's item in the text beside the picture.
export const describedItem = (id) => describedOf(id).item;

// Each piece's marks as the steps shown so far left them, by id.
export const pieceMarks = new Map(pieces.map((piece) => [piece.id, new Set()]));
let applied = 0;
export function marksAt(n, touched) {
  for (; applied < n; ++applied) applyChanges(pieceMarks, steps[applied].changes, true, touched);
  for (; applied > n; --applied) applyChanges(pieceMarks, steps[applied - 1].changes, false, touched);
}
// A piece's marks at a step, with whether the step is about it.
export const marksOf = (piece, marks, step) => [...marks].join(' ') + (step.focus.includes(piece) ? ' focus' : '') +
  (step.self === piece ? ' this' : '');
function sayMarks({ item, said }, id, marks) {
  item.setAttribute('class', kinds.get(id) + ' ' + marks);
  // In the legend's order, however the marks came.
  const has = new Set(marks.split(' '));
  said.textContent = [...says].filter(([name]) => has.has(name)).map(([, text]) => ', ' + text).join('');
}

// The pieces touched, drawn with their marks at the step, in the picture
// and in the text beside it, whether in sight or not. A failed run's table
// goes on past its last slot drawn: that open end is drawn with the table's
// marks.
const drawn = new Map();
let stepDrawn = { focus: [], self: null };
export const tableId = 'p0';
export function drawPieces(step, touched) {
  stepDrawn = step;
  for (const id of touched) {
    const piece = pieceById(id);
    const marks = marksOf(piece, pieceMarks.get(id), step);
    if (drawn.get(id) === marks) continue;
    drawn.set(id, marks);
    piece.setAttribute('class', kinds.get(id) + ' ' + marks);
    if (openEnd && id === tableId) openEnd.setAttribute('class', 'open-end ' + [...pieceMarks.get(id)].join(' '));
    // A dangling pointer's arrow, and the field it leaves from, say so themselves.
    const dangles = pieceMarks.get(id).has('dangling');
    for (const pointer of piece.querySelectorAll('[data-pointer], [data-field~="rows"], [data-field~="data"]')) {
      pointer.classList.toggle('dangling', dangles);
    }
    if (described.has(id)) sayMarks(described.get(id), id, marks);
  }
}

// The parts of the picture in or near the pane's view drawn, and the step's
// own pieces wherever they are; the text beside the picture holds the
// pieces drawn. Near is half the view's size each way, and a part drawn
// stays drawn to a whole view's size away, so that a small scroll redraws
// nothing.
function drawInSight() {
  const scale = state.scale || 1;
  const width = figure.clientWidth / scale;
  const height = figure.clientHeight / scale;
  const left = (figure.scrollLeft - picture.offsetLeft) / scale;
  const top = (figure.scrollTop - picture.offsetTop) / scale;
  const near = { across: width / 2, down: height / 2 };
  const far = { across: width, down: height };
  const keep = new Set([...stepDrawn.focus, stepDrawn.self].filter(Boolean));
  const changed = drawParts({ left, right: left + width, top, bottom: top + height, near, far }, keep);
  for (const k of changed) {
    const items = [...slices[k].drawn].filter((part) => part.classList.contains('piece'))
      .map((piece) => describedItem(piece.id));
    groups[k].replaceChildren(...items);
  }
}
figure.addEventListener('scroll', drawInSight, { passive: true });

// The picture's scale: as large as fits the pane, up to its own size, while
// its text stays readable; or as the learner zoomed it, kept from step to
// step.
export const bands = slices.map(({ band, parts }) => ({
  band,
  parts,
  width: Number(band.getAttribute('width')),
  height: Number(band.getAttribute('height')),
}));
export const natural = { width: bands.length ? bands[0].width : 1,
  height: bands.reduce((sum, b) => sum + b.height, 0) };
export const pictureText = parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--picture-text'));
// The least scale the picture is fitted at, its text still readable, and
// the most: as the style gives them, which the lecture view raises.
const sized = (name, otherwise) => parseFloat(getComputedStyle(document.body).getPropertyValue(name)) || otherwise;
const zooms = { step: 1.25, least: 0.25, most: 4 };
const fitButton = document.getElementById('fit');
const scaleText = document.getElementById('scale');
// The pane's room within its borders, scroll bars included: a picture that fits needs none.
const room = () => ({ width: figure.offsetWidth - 2 * figure.clientLeft,
  height: figure.offsetHeight - 2 * figure.clientTop });
function fitScale() {
  const { width, height } = room();
  // In steps of 5 %, so that the scale reads plainly and a picture that fits is drawn at 100 %.
  const fits = Math.floor(Math.min(sized('--fit-most', 1.25), width / natural.width, height / natural.height) * 20) / 20;
  return Math.max(fits, sized('--readable-text', 10) / pictureText);
}
// Each slice is drawn at whole pixels.
const drawnHeight = (scale) => bands.reduce((sum, b) => sum + Math.floor(b.height * scale), 0);
let drawnAt = 0;
function drawScale(next) {
  state.scale = next;
  if (next === drawnAt) return;
  drawnAt = next;
  for (const { band, width, height } of bands) {
    band.style.width = Math.floor(width * next) + 'px';
    band.style.height = Math.floor(height * next) + 'px';
  }
  scaleText.textContent = Math.round(next * 100) + ' %';
  // The map and the one block zoom with it, their text the picture's size.
  mapText(next);
  oneBlock.style.fontSize = pictureText * next + 'px';
}

// The lecture view, wider than tall, sets the caption and the running code
// beside the picture: the picture's pane as wide as the picture drawn whole
// at the scale its height allows, and never less than readable, the words
// the rest, within the widths a line of them reads well at (in em of the
// caption's text). Chosen from the run's room and the picture's own size
// alone, never from the pane as the choice left it, so that choosing again
// changes nothing.
const run = document.getElementById('run');
const controls = document.getElementById('controls');
const zoomBar = document.getElementById('zoom');
const lectureWords = { caption: document.getElementById('caption'), least: 20, most: 36 };
function arrangeLecture() {
  if (!state.lecture) return;
  const grid = getComputedStyle(run);
  if (grid.display !== 'grid') return;
  const height = run.clientHeight - controls.offsetHeight - zoomBar.offsetHeight - 2 * parseFloat(grid.rowGap) -
    2 * figure.clientTop;
  const byHeight = Math.floor(Math.min(sized('--fit-most', 1.25), height / natural.height) * 20) / 20;
  const scale = Math.max(byHeight, sized('--readable-text', 10) / pictureText);
  const font = parseFloat(getComputedStyle(lectureWords.caption).fontSize);
  const rest = run.clientWidth - parseFloat(grid.columnGap) - Math.ceil(natural.width * scale) - 2 * figure.clientLeft;
  const width = Math.floor(Math.min(Math.max(rest, lectureWords.least * font), lectureWords.most * font)) + 'px';
  if (run.style.getPropertyValue('--words') !== width) run.style.setProperty('--words', width);
}

// The scale and the map's room, chosen together, once for each thing the
// learner does: a step, a zoom, a view, the window resized. Fitted, the
// scale is the largest that fits the pane left beside the map at that scale
// (fit.js); zoomed, the learner's. The map then gives back the room the
// picture lacks at that scale, where that makes the whole picture fit. The
// picture's pane is then left at a size of this choice's own, which its
// observer below leaves alone.
let chosenFor = { width: -1, height: -1 };
export function settle() {
  arrangeLecture();
  let scale = state.scale;
  const rooms = new Map();
  const beside = (s) => {
    // The map's text is set at each scale tried only where the map asks for
    // room by it: setting it costs a layout of the whole map.
    if (state.mapNamed && state.mapFocus) mapText(s);
    rooms.set(s, mapRoomWanted());
    giveMapRoom(rooms.get(s));
    return fitScale();
  };
  if (state.fitting && !(narrow() && state.shownView !== 'run')) scale = largestFitting(beside, state.scale || fitScale());
  mapText(scale);
  giveMapRoom(rooms.get(scale) ?? mapRoomWanted());
  const lacks = Math.ceil(drawnHeight(scale) - room().height);
  if (lacks > 0 && Math.floor(natural.width * scale) <= room().width) giveBackRoom(lacks);
  drawScale(scale);
  fitButton.setAttribute('aria-pressed', String(state.fitting));
  chosenFor = { width: figure.offsetWidth, height: figure.offsetHeight };
  drawInSight();
  revealStep();
  drawInSight();
}
export function fit() {
  state.fitting = true;
  settle();
}
function zoom(factor) {
  state.fitting = false;
  state.scale = Math.min(Math.max(state.scale * factor, zooms.least), zooms.most);
  settle();
}
export const zoomIn = () => zoom(zooms.step);
export const zoomOut = () => zoom(1 / zooms.step);
// Resized by anything but the choice itself: the window, the browser's zoom,
// the legend or the practice panel opened.
new ResizeObserver(() => {
  if (figure.offsetWidth !== chosenFor.width || figure.offsetHeight !== chosenFor.height) settle();
}).observe(figure);
