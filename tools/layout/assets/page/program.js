import { mark } from './restyle.js';

// The program's source, a line an element, and the call stack beside it.
export const source = document.getElementById('source');
const sourceLines = new Map(
  Array.from(source.querySelectorAll('[data-line]'), (line) => [line.dataset.file + ':' + line.dataset.line, line]),
);
const stack = document.getElementById('stack');

// The frames from the statement's template, its slots filled for this
// step, and the source lines and running code marked; returns the located
// marks to set and the statement's first and last lines, to be scrolled to
// once every change is made.
export function showStack(step, located) {
  const [id, ...values] = step.stack;
  const frames = document.getElementById('stack' + id).content.cloneNode(true);
  frames.querySelectorAll('var').forEach((slot, k) => {
    slot.textContent = values[k];
  });
  stack.replaceChildren(frames);
  if (!stack.children.length) {
    const none = stack.appendChild(document.createElement('li'));
    none.className = 'none';
    none.textContent = 'No frame: the process has ended, and no statement of the program runs.';
  }
  let statementLines = null;
  stack.querySelectorAll('li[data-file]').forEach((frame, depth) => {
    const { file, line: first, last } = frame.dataset;
    for (let k = Number(first); k <= Number(last); ++k) {
      mark(sourceLines.get(file + ':' + k), depth === 0 ? 'statement' : 'caller');
    }
    // The running code's spans are in the source already: marking them changes no text.
    for (const code of frame.dataset.code.split(' ')) {
      mark(document.getElementById(code), depth === 0 ? 'running' : 'running-outer');
    }
    if (depth === 0) {
      statementLines = [sourceLines.get(file + ':' + first), sourceLines.get(file + ':' + last)];
      located.set(statementLines[0], 'location');
    }
  });
  return statementLines;
}
