// How far to move a view `size` long that starts at `from` so that it shows
// start to end: the least move that does, or, where they do not fit, the
// move that brings their start to the view's.
export function shift(start, end, from, size) {
  if (end - start > size || start < from) return start - from;
  return end > from + size ? end - from - size : 0;
}

// How far to scroll the pane, across and down, to bring the box round the
// element and the last one into its view. (Not scrollIntoView: Firefox does
// not scroll a pane to an SVG element.) The window itself never scrolls:
// the panes fill it.
export function shiftToShow(pane, element, last = element) {
  const first = element.getBoundingClientRect();
  const end = last.getBoundingClientRect();
  const view = pane.getBoundingClientRect();
  const left = view.left + pane.clientLeft;
  const top = view.top + pane.clientTop;
  return [shift(Math.min(first.left, end.left), Math.max(first.right, end.right), left, pane.clientWidth),
    shift(Math.min(first.top, end.top), Math.max(first.bottom, end.bottom), top, pane.clientHeight)];
}

// How far to move a view `size` long that starts at `from` so that it shows
// the spans [start, end], the first of them what the step is most about: all
// of them where they fit, else the first, by the least move.
export function follow(spans, from, size) {
  const start = Math.min(...spans.map(([s]) => s));
  const end = Math.max(...spans.map(([, e]) => e));
  return end - start <= size ? shift(start, end, from, size) : shift(spans[0][0], spans[0][1], from, size);
}

// How far to scroll the pane, across and down, to follow the step's pieces,
// the first the one it is most about: along each way, all of them where they
// fit, else the first. On a large run an element far along its row is then
// in view, and its row object beside it where there is room.
export function shiftToFollow(pane, pieces) {
  const boxes = pieces.map((piece) => piece.getBoundingClientRect());
  const view = pane.getBoundingClientRect();
  return [follow(boxes.map((b) => [b.left, b.right]), view.left + pane.clientLeft, pane.clientWidth),
    follow(boxes.map((b) => [b.top, b.bottom]), view.top + pane.clientTop, pane.clientHeight)];
}

// Scrolls each pane by its [across, down]. Not scrollBy: WebKitGTK ignores
// it on a pane hidden and shown again.
export function scrollPanes(moves) {
  for (const [pane, [x, y]] of moves) {
    if (x) pane.scrollLeft += x;
    if (y) pane.scrollTop += y;
  }
}
