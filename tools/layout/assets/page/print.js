import { applyChanges } from './marks.js';
import { labelAt, labels, lines, stepOf, steps } from './trace.js';
import { bands, kinds, marksOf, natural, pictureText, tableId } from './picture.js';
import { mapPane } from './heap.js';
import { runningOf } from './program.js';

// The room a frame's words and map leave its picture, in CSS px, beside
// them, in a column as wide as words, or under them: measured, with the
// print style's rules for a frame, on the storyboard laid out out of sight.
// None where the words would run past the frame.
function roomOf(frame, column) {
  const svg = frame.querySelector('.frame-picture');
  frame.classList.toggle('beside', Boolean(column));
  if (column) frame.style.setProperty('--frame-words', column);
  else frame.style.removeProperty('--frame-words');
  svg.classList.add('room');
  const { width, height } = svg.getBoundingClientRect();
  const style = getComputedStyle(svg);
  svg.classList.remove('room');
  const inner = frame.getBoundingClientRect().bottom - parseFloat(getComputedStyle(frame).borderBottomWidth) -
    parseFloat(getComputedStyle(frame).paddingBottom);
  const words = [...frame.querySelector('.frame-text').children].map((part) => part.getBoundingClientRect().bottom);
  if (Math.max(...words) > inner + 0.5) return { width: 0, height: 0 };
  const border = (side) => parseFloat(style[`border${side}Width`]);
  return { width: Math.max(width - border('Left') - border('Right'), 0),
    height: Math.max(height - border('Top') - border('Bottom'), 0) };
}
// Beside the picture, the words' column as wide as the style gives it, or
// narrower, for a picture that would print under 7 pt beside or under them.
const wordsWidths = [null, '62mm', '52mm', '44mm'];
const leastScale = (7 * 96) / 72 / pictureText; // its text at 7 pt

// The heap map as a step leaves it, from the first piece its caption names
// to the last, for the frame to show beside its words.
function mapAt(n, marks) {
  const named = new Set(steps[n - 1].onMap);
  const copy = mapPane.querySelector('.strip').cloneNode(true);
  const items = [...copy.children];
  const shown = (item) => item.dataset.gap !== undefined
    ? Number(item.dataset.from) <= n && (!item.dataset.until || n < Number(item.dataset.until))
    : (marks.get('p' + item.dataset.first) ?? new Set()).has('shown');
  const ends = items.map((item, k) => (named.has(item.dataset.first) && shown(item) ? k : -1)).filter((k) => k >= 0);
  items.forEach((item, k) => {
    if (item.dataset.gap === undefined) {
      item.setAttribute('class', item.getAttribute('class').split(' ').filter((name) => /^(entry|h\d|broken)$/.test(name))
        .concat([...(marks.get('p' + item.dataset.first) ?? [])]).join(' '));
    }
    item.hidden = !shown(item) || k < ends[0] || k > ends[ends.length - 1];
  });
  const box = document.createElement('div');
  box.className = 'frame-map heap-map';
  box.append(copy);
  return box;
}

// The handout's frames: the key steps the tool chose, or those the teacher
// chose, by ?frames=14,24.2 in the address or the list behind *Choose
// frames*; each frame's line, caption and statement from the step's own data.
const storyboard = document.getElementById('storyboard');
const frameTemplate = document.getElementById('frame');
const keySteps = storyboard.dataset.frames.split(' ');
const chosen = new Set(keySteps);
const lineText = (n) => [...lines[n - 1].childNodes].filter((node) => node.nodeType === Node.TEXT_NODE)
  .map((node) => node.textContent).join('').trim();
export function buildFrames() {
  const places = labels.filter((place) => chosen.has(place));
  const frames = places.map((place) => {
    const n = stepOf.get(place);
    const frame = frameTemplate.content.firstElementChild.cloneNode(true);
    frame.dataset.step = place;
    frame.querySelector('figcaption b').textContent = labelAt(n) + ':';
    frame.querySelector('figcaption code').textContent = lineText(n);
    frame.querySelector('.frame-text p').textContent = steps[n - 1].caption;
    frame.querySelector('.frame-text').append(runningOf(steps[n - 1], 'statement'));
    return frame;
  });
  storyboard.querySelectorAll('.frame').forEach((frame) => frame.remove());
  storyboard.append(...frames);
  storyboard.querySelector('.frame-count').textContent = frames.length + (frames.length === 1 ? ' frame' : ' frames');
}
// The teacher's choice from the address, in the run's order; where it names
// no step of this run, the key steps.
export function readChosenFrames(asked) {
  const named = (asked ?? '').split(',').filter((place) => stepOf.has(place));
  if (!named.length) return;
  chosen.clear();
  for (const place of named) chosen.add(place);
}
// The list of every step to choose from, made when first opened.
const framesPanel = document.getElementById('frames');
const choices = framesPanel.querySelector('.choices');
export function showFrameChoices() {
  if (!choices.children.length) {
    choices.append(...labels.map((place, k) => {
      const choice = document.createElement('label');
      const box = choice.appendChild(document.createElement('input'));
      box.type = 'checkbox';
      box.value = place;
      choice.append(' ' + labelAt(k + 1) + ': ' + lineText(k + 1));
      return choice;
    }));
  }
  for (const box of choices.querySelectorAll('input')) box.checked = chosen.has(box.value);
}
// Each change made at once: the frames, and the address that names them.
function choose(places) {
  chosen.clear();
  for (const place of places) chosen.add(place);
  buildFrames();
  showFrameChoices();
  const search = new URLSearchParams(location.search);
  search.set('frames', labels.filter((place) => chosen.has(place)).join(','));
  try {
    history.replaceState(null, '', '?' + search.toString().replaceAll('%2C', ',') + location.hash);
  } catch {
    // Some browsers refuse to rewrite the address of a file opened from disk.
  }
}
choices.addEventListener('change', (event) => {
  const box = event.target;
  choose(box.checked ? [...chosen, box.value] : [...chosen].filter((place) => place !== box.value));
});
document.getElementById('frames-default').addEventListener('click', () => choose(keySteps));

// The printed storyboard: each frame's picture as its step leaves it, the
// live picture's pieces copied with that step's marks. The whole picture,
// beside the frame's words or under them, whichever draws it larger; where
// even so its text would fall under 7 pt, at 7 pt around the pieces the step
// is about, saying so. A frame whose caption names pieces of the map shows
// them.
export function drawStoryboard() {
  const marks = new Map();
  let applied = 0;
  const clamp = (value, most) => Math.min(Math.max(value, 0), Math.max(most, 0));
  const box = (piece, which = 'rect:not(.halo)') => {
    const rect = piece.querySelector(which);
    return { x: rect.x.baseVal.value, y: rect.y.baseVal.value, width: rect.width.baseVal.value,
      height: rect.height.baseVal.value };
  };
  const fitIn = (room) => Math.min(room.width / natural.width, room.height / natural.height, 1.25);
  storyboard.classList.add('measuring');
  for (const frame of document.querySelectorAll('#storyboard .frame')) {
    const n = stepOf.get(frame.dataset.step); // its place, as #N and #N.k name it
    for (; applied < n; ++applied) applyChanges(marks, steps[applied].changes, true);
    const step = steps[n - 1];
    const svg = frame.querySelector('.frame-picture');
    const text = frame.querySelector('.frame-text');
    if (step.onMap.length) text.append(mapAt(n, marks));
    const rooms = wordsWidths.map((words) => ({ words, room: roomOf(frame, words) }));
    const best = rooms.reduce((most, next) => (fitIn(next.room) > fitIn(most.room) ? next : most));
    const whole = fitIn(best.room) >= leastScale;
    // Only a picture cut says so, under the words, where it has the most room.
    if (!whole) {
      const note = document.createElement('p');
      note.className = 'frame-note';
      note.textContent = "Part of the picture, around the step's pieces: the whole would print under 7 pt.";
      text.insertBefore(note, text.querySelector('.frame-map'));
    }
    const words = whole ? best.words : null;
    const drawn = roomOf(frame, words);
    const size = whole ? fitIn(drawn) : leastScale;
    // Whole, to the thousandth: the picture's size comes with a little
    // rounding error from the sums that make it.
    const exact = (value) => Math.round(value * 1000) / 1000;
    const shown = whole ? { x: 0, y: 0, width: exact(natural.width), height: exact(natural.height) }
      : { x: 0, y: 0, width: Math.min(natural.width, drawn.width / size), height: Math.min(natural.height, drawn.height / size) };
    const about = step.focus[0];
    // As much as fits to the piece's left, where what points to it is,
    // and the piece in the middle from top to bottom.
    if (!whole && about) {
      // Its halo whole, as the page draws it round the box.
      const halo = box(about, 'rect.halo');
      const at = box(about);
      shown.x = clamp(Math.min(halo.x, halo.x + halo.width - shown.width), natural.width - shown.width);
      shown.y = clamp(at.y + at.height / 2 - shown.height / 2, natural.height - shown.height);
    }
    svg.setAttribute('viewBox', `${shown.x} ${shown.y} ${shown.width} ${shown.height}`);
    svg.setAttribute('width', Math.floor(shown.width * size));
    svg.setAttribute('height', Math.floor(shown.height * size));
    const inView = (x, y, width, height) => x < shown.x + shown.width && x + width > shown.x &&
      y < shown.y + shown.height && y + height > shown.y;
    for (const { band, parts, height } of bands) {
      const top = band.viewBox.baseVal.y;
      if (!inView(shown.x, top, shown.width, height)) continue;
      for (const child of parts) {
        if (!child.classList.contains('piece')) {
          const copy = svg.appendChild(child.cloneNode(true));
          // The table's open end, with the table's marks at the frame's step.
          if (copy.classList.contains('open-end')) {
            copy.setAttribute('class', 'open-end ' + [...(marks.get(tableId) ?? [])].join(' '));
          }
          continue;
        }
        const at = box(child);
        if (!inView(at.x, at.y, at.width, at.height)) continue;
        const copy = child.cloneNode(true);
        copy.removeAttribute('id');
        copy.setAttribute('class', kinds.get(child.id) + ' ' + marksOf(child, marks.get(child.id) || [], step));
        svg.append(copy);
      }
    }
  }
  storyboard.classList.remove('measuring');
}
