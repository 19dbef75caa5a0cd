import { applyChanges } from './marks.js';
import { stepOf, steps } from './trace.js';
import { bands, kinds, marksOf, natural, readable } from './picture.js';

// The printed storyboard: each frame's picture as its step leaves it, the
// live picture's pieces copied with that step's marks. The whole picture
// where its text stays readable in the frame's room, otherwise that
// readable size, around the piece the step is about.
export function drawStoryboard() {
  const room = { width: 380, height: 240 }; // CSS px beside the frame's text, a third of a page
  const marks = new Map();
  let applied = 0;
  const clamp = (value, most) => Math.min(Math.max(value, 0), Math.max(most, 0));
  const box = (piece, which = 'rect:not(.halo)') => {
    const rect = piece.querySelector(which);
    return { x: rect.x.baseVal.value, y: rect.y.baseVal.value, width: rect.width.baseVal.value,
      height: rect.height.baseVal.value };
  };
  for (const frame of document.querySelectorAll('#storyboard .frame')) {
    const n = stepOf.get(frame.dataset.step); // its place, as #N and #N.k name it
    for (; applied < n; ++applied) applyChanges(marks, steps[applied].changes, true);
    const step = steps[n - 1];
    const svg = frame.querySelector('.frame-picture');
    const fits = Math.min(room.width / natural.width, room.height / natural.height, 1);
    const size = Math.max(fits, readable);
    const shown = { x: 0, y: 0, width: Math.min(natural.width, room.width / size),
      height: Math.min(natural.height, room.height / size) };
    const about = step.focus[0];
    // As much as fits to the piece's left, where what points to it is,
    // and the piece in the middle from top to bottom.
    if (about && fits < readable) {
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
    for (const { band, height } of bands) {
      const top = band.viewBox.baseVal.y;
      if (!inView(shown.x, top, shown.width, height)) continue;
      for (const child of band.children) {
        if (!child.classList.contains('piece')) {
          svg.append(child.cloneNode(true));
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
}
