// The trace and source lines marked for the current step, each with its
// marks, and those wanted for the step being shown: a browser restyles a
// line for every change of its class, so only the difference is made.
let marked = new Map();
let wanted = new Map();

export function mark(element, name) {
  if (!wanted.has(element)) wanted.set(element, new Set());
  wanted.get(element).add(name);
}

export function markWanted() {
  for (const [element, names] of marked) {
    for (const name of names) if (!wanted.get(element)?.has(name)) element.classList.remove(name);
  }
  for (const [element, names] of wanted) {
    for (const name of names) if (!marked.get(element)?.has(name)) element.classList.add(name);
  }
  marked = wanted;
  wanted = new Map();
}

// A list in parts drawn only near the view keeps, out of view, the height
// each part was last drawn at. After a change to what the parts hold, every
// part is drawn for two frames from the last change, so that a second change
// within the first's two frames is drawn too.
const sizing = new Map();
export function drawAllParts(container) {
  container.classList.add('sizing');
  cancelAnimationFrame(sizing.get(container));
  sizing.set(container, requestAnimationFrame(() => {
    sizing.set(container, requestAnimationFrame(() => container.classList.remove('sizing')));
  }));
}
