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
// A frame of the stack's running code: its function and place, and its
// statement's lines, copied from the source without the indent its first
// line has, the code that runs marked.
function runningCode(frame) {
  const where = frame.querySelector('b').textContent + ', ' + frame.querySelector('.where').textContent;
  const { file, line: first, last } = frame.dataset;
  const runs = new Set(frame.dataset.code.split(' '));
  const indent = (line) => line.querySelector('.indent')?.textContent.length ?? 0;
  const cut = indent(sourceLines.get(file + ':' + first));
  const lines = [];
  for (let k = Number(first); k <= Number(last); ++k) {
    const copy = sourceLines.get(file + ':' + k).cloneNode(true);
    copy.removeAttribute('class');
    copy.removeAttribute('aria-current');
    const spaces = copy.querySelector('.indent');
    if (spaces) spaces.textContent = spaces.textContent.slice(Math.min(cut, indent(copy)));
    // The copy's spans are the source's: ids kept once, in the source pane.
    for (const span of copy.querySelectorAll('[id]')) {
      span.classList.toggle('running', runs.has(span.id));
      span.removeAttribute('id');
    }
    lines.push(copy);
  }
  return { where, lines };
}
const noFrame = 'No frame: the process has ended, and no statement of the program runs.';

// The innermost frame's running code, as the lecture view shows it.
const running = document.getElementById('running');
export function showRunning() {
  const frame = stack.querySelector('li[data-file]');
  if (!frame) {
    running.textContent = noFrame;
    return;
  }
  const { where, lines } = runningCode(frame);
  const head = document.createElement('div');
  head.className = 'where';
  head.textContent = where;
  const code = document.createElement('pre');
  code.append(...lines);
  running.replaceChildren(head, code);
}

// A step's innermost frame and its statement, as a printed frame shows it.
export function statementOf(step) {
  const [id] = step.stack;
  const frame = document.getElementById('stack' + id).content.querySelector('li[data-file]');
  if (!frame) {
    const none = document.createElement('p');
    none.className = 'statement';
    none.textContent = noFrame;
    return none;
  }
  const { where, lines } = runningCode(frame);
  const out = document.createElement('pre');
  out.className = 'statement';
  const head = out.appendChild(document.createElement('span'));
  head.className = 'where';
  head.textContent = where;
  for (const line of lines) out.append('\n', ...line.childNodes);
  return out;
}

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
