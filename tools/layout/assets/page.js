'use strict';
// Shows the state the tool worked out for each step, carried by the step's
// own item: which pieces take which marks, the pieces the step is about, the
// addresses it prints, its call stack and its caption. It decides nothing
// about the run itself. The steps are the trace's printed lines and, between
// them, the steps the trace does not print.
(() => {
  const lines = document.querySelectorAll('#trace li');
  const total = lines.length;
  const traceList = document.getElementById('trace');
  // Each step's name: the printed line's number N, or N.k for the k-th step
  // not printed after line N (0.k before line 1).
  const labels = [];
  let printedCount = 0;
  let after = 0;
  lines.forEach((item) => {
    if (item.classList.contains('unprinted')) labels.push(printedCount + '.' + ++after);
    else {
      labels.push(String(++printedCount));
      after = 0;
    }
  });
  const stepOf = new Map(labels.map((label, k) => [label, k + 1]));
  const isPrinted = (n) => !lines[n - 1].classList.contains('unprinted');
  let hiding = false; // steps not printed hidden: only the printed lines are stepped through
  // The line numbers, beside the list rather than as its markers: a browser
  // redoes every marker of a long list when one item changes.
  const numbers = document.createElement('div');
  numbers.className = 'numbers';
  numbers.setAttribute('aria-hidden', 'true');
  const number = () => {
    numbers.textContent = labels
      .filter((label) => !hiding || !label.includes('.'))
      .map((label) => (label.includes('.') ? '' : label + '.'))
      .join('\n');
  };
  number();
  traceList.prepend(numbers);
  const words = (text) => (text ? text.split(' ') : []);
  const steps = Array.from(lines, (item) => ({
    // [piece id, '+' or '-', mark names]
    changes: item.dataset.marks
      ? item.dataset.marks.split(';').map((change) => /^(\d+)([+-])(.*)$/.exec(change).slice(1))
      : [],
    focus: words(item.dataset.focus).map((piece) => document.getElementById('p' + piece)),
    self: item.dataset.this ? document.getElementById('p' + item.dataset.this) : null,
    prints: words(item.dataset.prints),
    stack: words(item.dataset.stack),
    caption: item.dataset.caption,
  }));
  // The lines that print each address.
  const printedBy = new Map();
  steps.forEach((step, k) => {
    for (const address of step.prints) {
      if (!printedBy.has(address)) printedBy.set(address, []);
      printedBy.get(address).push(k);
    }
  });
  const pieces = Array.from(document.querySelectorAll('#picture svg .piece'));
  const regions = { stack: ", in main's stack frame", heap: ', on the heap' };
  const kinds = new Map(pieces.map((piece) => [piece.id, piece.getAttribute('class')]));
  // The marks the legend puts in words, for the text beside the picture.
  const says = new Map(
    Array.from(document.querySelectorAll('#legend [data-says]'), (item) => [
      item.querySelector('.swatch').classList[1],
      item.dataset.says,
    ]),
  );
  // Each piece as text: its own texts, which its marks show or hide as in
  // the picture, and the words for its marks.
  const memory = document.getElementById('memory');
  const described = new Map(
    pieces.map((piece) => {
      const item = document.createElement('li');
      item.setAttribute('class', kinds.get(piece.id));
      piece.querySelectorAll('text').forEach((text, k) => {
        const span = item.appendChild(document.createElement('span'));
        span.setAttribute('class', text.getAttribute('class') || '');
        span.textContent = (k ? ', ' : '') + (text.dataset.says || text.textContent);
      });
      const region = item.appendChild(document.createElement('span'));
      region.className = 'region';
      region.textContent = regions[piece.dataset.region] || '';
      const said = item.appendChild(document.createElement('span'));
      said.className = 'says';
      memory.appendChild(item);
      return [piece.id, { item, said }];
    }),
  );
  const sourceLines = new Map(
    Array.from(document.querySelectorAll('#source [data-line]'), (el) => [el.dataset.file + ':' + el.dataset.line, el]),
  );
  const stack = document.getElementById('stack');
  const caption = document.getElementById('caption');
  const figure = document.getElementById('figure');
  const counter = document.getElementById('counter');
  const playButton = document.getElementById('play');
  const drawn = new Map();
  let marked = []; // trace lines and source lines marked for the current line
  let located = []; // the current trace line and statement
  let line = 0;
  let timer = null;

  // Each piece's marks as the lines shown so far left them. A line gains only
  // marks a piece lacks and loses only marks it has, so a step back undoes it.
  const state = new Map(pieces.map((piece) => [piece.id, new Set()]));
  let applied = 0;
  function apply(k, forward, touched) {
    for (const [piece, sign, names] of steps[k].changes) {
      const marks = state.get('p' + piece);
      for (const name of names.split(' ')) {
        if ((sign === '+') === forward) marks.add(name);
        else marks.delete(name);
      }
      touched.add('p' + piece);
    }
  }
  function marksAt(n, touched) {
    for (; applied < n; ++applied) apply(applied, true, touched);
    for (; applied > n; --applied) apply(applied - 1, false, touched);
  }

  // Scrolls the pane the least that brings the element into its view, its
  // start first if it does not fit; then the window, to show the pane. (Not
  // scrollIntoView: Firefox does not scroll a pane to an SVG element.)
  function reveal(pane, element) {
    const shift = (start, end, from, size) => {
      if (end - start > size || start < from) return start - from;
      return end > from + size ? end - from - size : 0;
    };
    const box = element.getBoundingClientRect();
    const view = pane.getBoundingClientRect();
    const left = view.left + pane.clientLeft;
    const top = view.top + pane.clientTop;
    pane.scrollBy(shift(box.left, box.right, left, pane.clientWidth), shift(box.top, box.bottom, top, pane.clientHeight));
    pane.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  }

  function mark(element, name) {
    element.classList.add(name);
    marked.push([element, name]);
  }

  // The frames from the statement's template, its slots filled for this
  // line; returns the statement, to be scrolled to once every change is made.
  function showStack(step) {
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
    let statement = null;
    stack.querySelectorAll('li[data-file]').forEach((frame, depth) => {
      const { file, line: first, last } = frame.dataset;
      for (let k = Number(first); k <= Number(last); ++k) {
        mark(sourceLines.get(file + ':' + k), depth === 0 ? 'executing' : 'caller');
      }
      if (depth === 0) {
        statement = sourceLines.get(file + ':' + first);
        statement.setAttribute('aria-current', 'location');
        located.push(statement);
      }
    });
    return statement;
  }

  function show(n) {
    n = Math.min(Math.max(n, 1), total);
    const step = steps[n - 1];
    const before = line ? steps[line - 1] : { focus: [], self: null };
    const touched = new Set([...before.focus, ...step.focus, before.self, step.self].filter(Boolean).map((p) => p.id));
    marksAt(n, touched);
    for (const id of touched) {
      const piece = document.getElementById(id);
      const marks = [...state.get(id)].join(' ') + (step.focus.includes(piece) ? ' focus' : '') +
        (step.self === piece ? ' this' : '');
      if (drawn.get(id) === marks) continue;
      drawn.set(id, marks);
      piece.setAttribute('class', kinds.get(id) + ' ' + marks);
      const { item, said } = described.get(id);
      item.setAttribute('class', kinds.get(id) + ' ' + marks);
      said.textContent = marks
        .split(' ')
        .filter((name) => says.has(name))
        .map((name) => ', ' + says.get(name))
        .join('');
    }
    for (const [element, name] of marked) element.classList.remove(name);
    marked = [];
    for (const element of located) element.removeAttribute('aria-current');
    located = [lines[n - 1]];
    line = n;
    mark(lines[n - 1], 'current');
    lines[n - 1].setAttribute('aria-current', 'step');
    // The line that first printed an address stands out from the others
    // that print it again.
    for (const address of step.prints) {
      const [origin, ...others] = printedBy.get(address);
      if (origin !== n - 1) mark(lines[origin], 'origin');
      for (const k of others) if (k !== n - 1) mark(lines[k], 'match');
    }
    const statement = showStack(step);
    caption.textContent = step.caption;
    const label = labels[n - 1];
    counter.textContent = label.includes('.')
      ? 'step ' + label + ', not printed, after line ' + label.split('.')[0] + ' of ' + printedCount
      : 'line ' + label + ' of ' + printedCount;
    // Every change made, the page is laid out once, for the scrolls.
    if (statement) statement.scrollIntoView({ block: 'nearest' });
    lines[n - 1].scrollIntoView({ block: 'nearest' });
    if (step.focus.length) reveal(figure, step.focus[0]);
    if (location.hash !== '#' + label) {
      try {
        history.replaceState(null, '', '#' + label);
      } catch (e) {
        // Some browsers refuse to rewrite the address of a file opened from disk.
      }
    }
    if (n === lastStep()) pause();
  }

  // The steps that can be shown: all of them, or the printed lines alone.
  const shown = (n) => !hiding || isPrinted(n);
  function nextStep(from, direction) {
    for (let n = from + direction; n >= 1 && n <= total; n += direction) if (shown(n)) return n;
    return from;
  }
  const firstStep = () => (shown(1) ? 1 : nextStep(1, 1));
  const lastStep = () => (shown(total) ? total : nextStep(total, -1));
  const go = (direction) => show(nextStep(line, direction));

  function pause() {
    clearInterval(timer);
    timer = null;
    playButton.textContent = 'play';
    playButton.setAttribute('aria-pressed', 'false');
  }

  function play() {
    if (line === lastStep()) show(firstStep());
    timer = setInterval(() => go(1), 700);
    playButton.textContent = 'pause';
    playButton.setAttribute('aria-pressed', 'true');
  }

  function togglePlay() {
    if (timer === null) play();
    else pause();
  }

  // #N is printed line N, #N.k the k-th step not printed after it; a line
  // past the end is the last.
  function fromHash() {
    const match = /^#([0-9]+)(\.[0-9]+)?$/.exec(location.hash);
    if (!match) return firstStep();
    if (stepOf.has(match[1] + (match[2] || ''))) return stepOf.get(match[1] + (match[2] || ''));
    return Number(match[1]) > printedCount ? stepOf.get(String(printedCount)) || lastStep() : firstStep();
  }

  // Hiding the steps not printed keeps the place at the line they follow.
  const hideButton = document.getElementById('unprinted');
  function toggleHiding() {
    hiding = !hiding;
    traceList.classList.toggle('hide-unprinted', hiding);
    hideButton.setAttribute('aria-pressed', String(hiding));
    hideButton.textContent = hiding ? 'show steps not printed' : 'hide steps not printed';
    number();
    if (!shown(line)) {
      const before = nextStep(line, -1);
      show(before !== line ? before : firstStep());
    }
  }

  document.getElementById('first').addEventListener('click', () => show(firstStep()));
  document.getElementById('back').addEventListener('click', () => go(-1));
  document.getElementById('next').addEventListener('click', () => go(1));
  document.getElementById('last').addEventListener('click', () => show(lastStep()));
  playButton.addEventListener('click', togglePlay);
  hideButton.addEventListener('click', toggleHiding);
  document.getElementById('trace').addEventListener('click', (event) => {
    const item = event.target.closest('li');
    if (item) show(Array.prototype.indexOf.call(lines, item) + 1);
  });
  // The rule the page states: the left and right arrows step wherever the
  // focus is; with Shift they scroll the focused pane sideways instead. The
  // up and down arrows are left to the browser, which scrolls the focused pane.
  const sideways = (direction) => () => {
    const pane = document.activeElement;
    if (pane && pane.tabIndex === 0 && pane.scrollWidth > pane.clientWidth) {
      pane.scrollBy({ left: direction * 40 });
    }
  };
  const keys = {
    ArrowRight: () => go(1),
    ArrowLeft: () => go(-1),
    Home: () => show(firstStep()),
    End: () => show(lastStep()),
    ' ': togglePlay,
  };
  const shifted = { ArrowRight: sideways(1), ArrowLeft: sideways(-1) };
  document.addEventListener('keydown', (event) => {
    const action = (event.shiftKey ? shifted : keys)[event.key];
    if (!action || event.altKey || event.ctrlKey || event.metaKey) return;
    event.preventDefault();
    action();
  });
  window.addEventListener('hashchange', () => show(fromHash()));
  show(fromHash());
})();
