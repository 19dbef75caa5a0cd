import { mark } from './restyle.js';

// The program's source, a line an element, and the call stack beside it.
export const source = document.getElementById('source');
const sourceLines = new Map(
  Array.from(source.querySelectorAll('[data-line]'), (line) => [line.dataset.file + ':' + line.dataset.line, line]),
);
const stack = document.getElementById('stack');

// The running code of a stack's frames, innermost first, as the lecture
// view's box and a printed frame show it: each frame's function and place,
// then its code's lines, copied from the source without the indent the first
// has, a `line` span each; the callers' after "called from", a line each, in
// a `callers` block.
// The code that runs is marked as the source pane marks it, the innermost
// frame's `running` and a caller's `running-outer`; the rest of its lines is
// `context`, in a quieter style.
function runningCode(frames) {
  const indent = (line) => line.querySelector('.indent')?.textContent.length ?? 0;
  const nodes = [];
  const callers = document.createElement('span');
  callers.className = 'callers';
  frames.forEach((frame, depth) => {
    const { file, line: first, last } = frame.dataset;
    const code = new Set(frame.dataset.code.split(' '));
    const where = document.createElement('span');
    where.className = 'where';
    where.textContent = (depth ? 'called from ' : '') + frame.querySelector('b').textContent + ', ' +
      frame.querySelector('.where').textContent + ':';
    const parts = [...(depth > 1 ? ['\n'] : []), where, ' '];
    const cut = indent(sourceLines.get(file + ':' + first));
    for (let k = Number(first); k <= Number(last); ++k) {
      const copy = sourceLines.get(file + ':' + k).cloneNode(true);
      const spaces = copy.querySelector('.indent');
      if (spaces) spaces.textContent = spaces.textContent.slice(Math.min(cut, indent(copy)));
      // The copy's spans are the source's, with the marks of whatever step the
      // source shows: their ids stay the source pane's, and the marks are set anew.
      for (const span of copy.querySelectorAll('[id]')) {
        const runs = code.has(span.id);
        span.removeAttribute('id');
        span.removeAttribute('class');
        if (runs) span.className = depth ? 'running-outer' : 'running';
      }
      const text = copy.querySelector('.text');
      if (text) markContext(text);
      // A span a line, which the lecture view wraps as the source does.
      const line = document.createElement('span');
      line.className = 'line';
      line.append(...copy.childNodes);
      parts.push(...(k > Number(first) ? ['\n'] : []), line);
    }
    if (depth) callers.append(...parts);
    else nodes.push(...parts);
  });
  if (callers.childNodes.length) nodes.push(callers);
  return nodes;
}
// Each text of a line copied that is not in its running code.
function markContext(line) {
  const texts = document.createTreeWalker(line, NodeFilter.SHOW_TEXT);
  const loose = [];
  for (let node = texts.nextNode(); node; node = texts.nextNode()) {
    if (!node.parentElement.closest('.running, .running-outer')) loose.push(node);
  }
  for (const node of loose) {
    const context = document.createElement('span');
    context.className = 'context';
    node.replaceWith(context);
    context.append(node);
  }
}
const noFrame = 'No frame: the process has ended, and no statement of the program runs.';

// A step's frames' running code, for the lecture view's box and a printed
// frame alike: a `pre` of the given class.
export function runningOf(step, className = '') {
  const [id] = step.stack;
  const frames = [...document.getElementById('stack' + id).content.querySelectorAll('li[data-file]')];
  const out = document.createElement(frames.length ? 'pre' : 'p');
  if (className) out.className = className;
  if (frames.length) out.append(...runningCode(frames));
  else out.textContent = noFrame;
  return out;
}

// The lecture view's box, kept at the step shown even while hidden, so that
// turning the view on has nothing to draw.
const running = document.getElementById('running');
export function showRunning(step) {
  running.replaceChildren(runningOf(step));
}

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
    none.textContent = noFrame;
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
