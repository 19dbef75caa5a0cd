// The picture's slices, each held in a template as the tool wrote it: the
// page puts each slice's band in the picture empty, and draws in it only
// the parts in or near sight. A large run has thousands of pieces, which as
// elements all at once would make every step and every load slow. A part
// not drawn is kept in its template, its marks and texts set all the same.
export const slices = Array.from(document.getElementById('picture').querySelectorAll(':scope > template'), (template) => {
  const whole = template.content.firstElementChild;
  const band = whole.cloneNode(false);
  template.after(band);
  return { band, whole, region: whole.dataset.region, parts: Array.from(whole.children), extents: null, drawn: new Set() };
});
export const pieces = slices.flatMap((slice) => slice.parts.filter((part) => part.classList.contains('piece')));
const byId = new Map(pieces.map((piece) => [piece.id, piece]));
// A piece, drawn or not, by its id.
export const pieceById = (id) => byId.get(id) ?? null;
const sliceOf = new Map(slices.flatMap((slice) => slice.parts.map((part) => [part, slice])));
export const regionOf = (piece) => piece.dataset.region || sliceOf.get(piece).region || '';
export const openEnd = slices.flatMap((slice) => slice.parts).find((part) => part.classList.contains('open-end'));

// A small run is drawn whole: all of it is soon in sight anyway.
const drawnWhole = pieces.length <= 600;

// How far across a part reaches, in the picture's units: its boxes and
// lines, the texts being inside its boxes.
function extent(part) {
  let left = Infinity;
  let right = -Infinity;
  const reach = (x, width = 0) => {
    left = Math.min(left, x);
    right = Math.max(right, x + width);
  };
  for (const shape of [part, ...part.querySelectorAll('rect, line')]) {
    const at = (name) => Number(shape.getAttribute(name));
    if (shape.tagName === 'rect') reach(at('x'), at('width'));
    else if (shape.tagName === 'line') reach(Math.min(at('x1'), at('x2')), Math.abs(at('x2') - at('x1')));
  }
  return left <= right ? [left, right] : [-Infinity, Infinity];
}

// The parts to draw: those within `near` of the view, in the picture's
// units, the parts already drawn staying while within `far`, and the parts
// kept, which the step shown is about. Each band changed is drawn again
// with its parts in the tool's order, which is the order they paint in; the
// slices changed are returned, by index.
export function drawParts(view, kept) {
  const changed = [];
  for (const [k, slice] of slices.entries()) {
    const { viewBox } = slice.band;
    const top = viewBox.baseVal.y;
    const bottom = top + viewBox.baseVal.height;
    const within = (margin) => drawnWhole || (bottom >= view.top - margin.down && top <= view.bottom + margin.down);
    const near = within(view.near);
    const far = within(view.far);
    if (!far && !slice.drawn.size && !slice.parts.some((part) => kept.has(part))) continue;
    if (far && !slice.extents) slice.extents = slice.parts.map((part) => (part.classList.contains('piece') ? extent(part) : null));
    const wanted = new Set();
    slice.parts.forEach((part, i) => {
      const reach = slice.extents?.[i];
      const across = (margin) => drawnWhole || !reach || (reach[1] >= view.left - margin.across &&
        reach[0] <= view.right + margin.across);
      if (kept.has(part) || (near && across(view.near)) || (far && slice.drawn.has(part) && across(view.far))) {
        wanted.add(part);
      }
    });
    if (wanted.size === slice.drawn.size && [...wanted].every((part) => slice.drawn.has(part))) continue;
    for (const part of slice.drawn) if (!wanted.has(part)) slice.whole.append(part);
    slice.drawn = wanted;
    slice.band.replaceChildren(...slice.parts.filter((part) => wanted.has(part)));
    changed.push(k);
  }
  return changed;
}
