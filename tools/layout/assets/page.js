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
  // Each step's place, from its id: the printed line's number N, or N.k for
  // the k-th step not printed after line N (0.k before line 1).
  const labels = Array.from(lines, (item) => item.id.slice(1));
  const printedCount = labels.filter((label) => !label.includes('.')).length;
  const stepOf = new Map(labels.map((label, k) => [label, k + 1]));
  const isPrinted = (n) => !labels[n - 1].includes('.');
  let hiding = false; // steps not printed hidden: only the printed lines are stepped through
  // The line numbers, beside the list rather than as its markers: a browser
  // redoes every marker of a long list when one item changes.
  const numbers = document.createElement('div');
  numbers.className = 'numbers';
  numbers.setAttribute('aria-hidden', 'true');
  const parts = traceList.getElementsByTagName('ol');
  // A part drawn only near the view keeps, out of view, the height it was
  // last drawn at. After a change to what the parts hold, every part is
  // drawn for two frames from the last change, so that a second change
  // within the first's two frames is drawn too.
  const sizing = new Map();
  function drawAllParts(container) {
    container.classList.add('sizing');
    cancelAnimationFrame(sizing.get(container));
    sizing.set(container, requestAnimationFrame(() => {
      sizing.set(container, requestAnimationFrame(() => container.classList.remove('sizing')));
    }));
  }
  const number = () => {
    numbers.textContent = labels
      .filter((label) => !hiding || !label.includes('.'))
      .map((label) => (label.includes('.') ? '' : label + '.'))
      .join('\n');
    // Each part's height while out of view; and drawn once more, even one
    // drawn while the page was still loading, at its height now.
    const shownLines = hiding ? 'li:not([id*="."])' : 'li';
    for (const part of parts) part.style.setProperty('--lines', part.querySelectorAll(shownLines).length);
    drawAllParts(traceList);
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
  // the picture, and the words for its marks. The items go in groups, each
  // drawn only near the view, which the list never is: a browser then redoes
  // the group of an item changed, not the whole list.
  const memory = document.getElementById('memory');
  const groupSize = 64;
  let group = null;
  const described = new Map(
    pieces.map((piece, index) => {
      if (index % groupSize === 0) {
        group = memory.appendChild(document.createElement('div'));
        group.setAttribute('role', 'none');
      }
      const item = document.createElement('li');
      item.setAttribute('role', 'listitem');
      item.setAttribute('class', kinds.get(piece.id));
      // this is said in the item's words, from the legend, not as a text of the piece.
      piece.querySelectorAll('text:not(.this-note)').forEach((text, k) => {
        const span = item.appendChild(document.createElement('span'));
        span.setAttribute('class', text.getAttribute('class') || '');
        const value = text.classList.contains('value') ? 'value ' : '';
        span.textContent = (k ? ', ' : '') + (text.dataset.says || value + text.textContent);
      });
      const region = item.appendChild(document.createElement('span'));
      region.className = 'region';
      region.textContent = regions[piece.closest('[data-region]')?.dataset.region] || '';
      const said = item.appendChild(document.createElement('span'));
      said.className = 'says';
      group.appendChild(item);
      return [piece.id, { item, said }];
    }),
  );
  // The heap by address: each entry takes the marks of the picture's pieces
  // it stands for (a block, those of its first cell), with the halo where any
  // of them has it; each gap shows over the steps it lasts.
  const mapPane = document.getElementById('map');
  const twins = new Map();
  mapPane.querySelectorAll('[data-first]').forEach((entry) => {
    const twin = { entry, kind: entry.getAttribute('class'), first: Number(entry.dataset.first),
      last: Number(entry.dataset.last), element: entry.querySelector('.element'),
      placed: entry.parentElement.classList.contains('strip') };
    for (let k = twin.first; k <= twin.last; ++k) {
      if (!twins.has('p' + k)) twins.set('p' + k, []);
      twins.get('p' + k).push(twin);
    }
  });
  const gaps = Array.from(mapPane.querySelectorAll('[data-gap]'), (gap) => ({
    gap, from: Number(gap.dataset.from), until: gap.dataset.until ? Number(gap.dataset.until) : Infinity, on: null,
  }));
  let mapFocus = null;
  // The same elements as one block, of the shape the tool gives: each
  // element straight after the one before, row after row.
  const oneBlock = document.getElementById('one-block');
  const blockCells = new Map();
  const cellList = [];
  const blockList = document.createElement('div');
  if (oneBlock.dataset.rows) {
    const [rows, columns, size] = ['rows', 'columns', 'elementBytes'].map((name) => Number(oneBlock.dataset[name]));
    blockList.className = 'cells';
    blockList.setAttribute('role', 'list');
    let offset = 0;
    for (let i = 0; i < rows; ++i) {
      for (let j = 0; j < columns; ++j, offset += size) {
        const cell = document.createElement('li');
        cell.setAttribute('role', 'listitem');
        cell.dataset.role = `cell ${i} ${j}`;
        cell.dataset.offset = String(offset);
        cell.textContent = `[${i}][${j}] +${cell.dataset.offset}`;
        blockCells.set(cell.dataset.role, { cell, kind: j ? 'cell' : 'cell row-start' });
        cellList.push(cell);
      }
    }
    // Every cell as wide as the widest, so that lines hold the same number.
    blockList.style.setProperty('--chars', String(Math.max(...cellList.map((cell) => cell.textContent.length))));
    oneBlock.appendChild(blockList);
  }
  // The cells in runs of whole lines, each drawn only near the pane's view:
  // a step then redraws the lines about its cell, not the whole block. A run
  // ends where a line does, so the block reads on from run to run unbroken.
  const linesInRun = 8;
  let cellsInLine = 0;
  function runs(count) {
    const size = count * linesInRun;
    const wanted = Math.ceil(cellList.length / size);
    for (let k = 0; k < wanted; ++k) {
      const run = blockList.children[k] || blockList.appendChild(document.createElement('div'));
      run.setAttribute('role', 'none');
      run.replaceChildren(...cellList.slice(k * size, (k + 1) * size));
      run.style.setProperty('--lines', String(Math.ceil(run.children.length / count)));
    }
    while (blockList.children.length > wanted) blockList.lastElementChild.remove();
  }
  runs(cellList.length || 1); // one line, until the pane is laid out
  function lineUp() {
    if (!cellList.length || !blockList.clientWidth) return;
    const room = blockList.clientWidth - parseFloat(getComputedStyle(blockList).paddingLeft) -
      parseFloat(getComputedStyle(blockList).paddingRight);
    let count = Math.min(cellList.length, Math.max(1, Math.floor(room / cellList[0].getBoundingClientRect().width)));
    // The lines as the browser wraps them: one cell more or fewer where a
    // width's rounding differs from that reckoning.
    for (let tries = 0; tries < 3; ++tries) {
      if (count !== cellsInLine) runs((cellsInLine = count));
      const first = cellList[0].offsetTop;
      if (count > 1 && cellList[count - 1].offsetTop !== first) count -= 1;
      else if (count < cellList.length && cellList[count].offsetTop === first) count += 1;
      else break;
    }
    // Zoomed, the runs change height even where their lines do not change.
    drawAllParts(blockList);
  }
  lineUp();
  // Wider, narrower or zoomed: the step's cell is brought into view again.
  const reLineUp = new ResizeObserver(() => {
    lineUp();
    if (line) revealStep();
  });
  reLineUp.observe(oneBlock);
  if (cellList.length) reLineUp.observe(cellList[0]);
  let blockFocus = null;
  const source = document.getElementById('source');
  const sourceLines = new Map(
    Array.from(document.querySelectorAll('#source [data-line]'), (el) => [el.dataset.file + ':' + el.dataset.line, el]),
  );
  const stack = document.getElementById('stack');
  const caption = document.getElementById('caption');
  const figure = document.getElementById('figure');
  // Where the step stands in the run, at the caption's start: its length
  // changes from step to step, and the caption's room does not.
  const counter = document.createElement('b');
  counter.className = 'counter';
  const playButton = document.getElementById('play');
  const drawn = new Map();
  // The trace and source lines marked for the current step, each with its
  // marks, and those wanted for the step being shown: a browser restyles a
  // line for every change of its class, so only the difference is made.
  let marked = new Map();
  let wanted = new Map();
  let located = new Map(); // the current trace line and statement, with their aria-current
  let line = 0;
  let timer = null;
  let statement = null; // the first and last source lines of the current statement

  // Each piece's marks as the lines shown so far left them. A line gains only
  // marks a piece lacks and loses only marks it has, so a step back undoes it.
  const state = new Map(pieces.map((piece) => [piece.id, new Set()]));
  let applied = 0;
  // Line k's changes made to, or undone from, the marks of each piece by id.
  function apply(marks, k, forward, touched) {
    for (const [piece, sign, names] of steps[k].changes) {
      const id = 'p' + piece;
      if (!marks.has(id)) marks.set(id, new Set());
      for (const name of names.split(' ')) {
        if ((sign === '+') === forward) marks.get(id).add(name);
        else marks.get(id).delete(name);
      }
      touched?.add(id);
    }
  }
  function marksAt(n, touched) {
    for (; applied < n; ++applied) apply(state, applied, true, touched);
    for (; applied > n; --applied) apply(state, applied - 1, false, touched);
  }
  // A piece's marks at a step, with whether the step is about it.
  const marksOf = (piece, marks, step) => [...marks].join(' ') + (step.focus.includes(piece) ? ' focus' : '') +
    (step.self === piece ? ' this' : '');

  // How far to scroll the pane, the least that brings the box from the
  // element to the last one into its view, their start first if they do not
  // fit. (Not scrollIntoView: Firefox does not scroll a pane to an SVG
  // element.) The window itself never scrolls: the panes fill it.
  function shiftToShow(pane, element, last = element) {
    const shift = (start, end, from, size) => {
      if (end - start > size || start < from) return start - from;
      return end > from + size ? end - from - size : 0;
    };
    const first = element.getBoundingClientRect();
    const end = last.getBoundingClientRect();
    const view = pane.getBoundingClientRect();
    const left = view.left + pane.clientLeft;
    const top = view.top + pane.clientTop;
    return [shift(Math.min(first.left, end.left), Math.max(first.right, end.right), left, pane.clientWidth),
      shift(first.top, end.bottom, top, pane.clientHeight)];
  }

  function mark(element, name) {
    if (!wanted.has(element)) wanted.set(element, new Set());
    wanted.get(element).add(name);
  }

  function markWanted() {
    for (const [element, names] of marked) {
      for (const name of names) if (!wanted.get(element)?.has(name)) element.classList.remove(name);
    }
    for (const [element, names] of wanted) {
      for (const name of names) if (!marked.get(element)?.has(name)) element.classList.add(name);
    }
    marked = wanted;
    wanted = new Map();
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
        mark(sourceLines.get(file + ':' + k), depth === 0 ? 'statement' : 'caller');
      }
      // The running code's spans are in the source already: marking them changes no text.
      for (const id of frame.dataset.code.split(' ')) {
        mark(document.getElementById(id), depth === 0 ? 'running' : 'running-outer');
      }
      if (depth === 0) {
        statement = [sourceLines.get(file + ':' + first), sourceLines.get(file + ':' + last)];
        located.set(statement[0], 'location');
      }
    });
    return statement;
  }

  // The other lines that print an address this step prints, as links to
  // them, for a window too small to show them beside it.
  const seenOn = document.createElement('span');
  seenOn.className = 'seen-on';
  const mostLinks = 6;
  function linkLines(first, again) {
    seenOn.replaceChildren();
    const list = (words, set) => {
      if (!set.size) return;
      const sorted = [...set].sort((a, b) => a - b);
      seenOn.append((seenOn.childNodes.length ? ' ' : '') + words + ' ');
      sorted.slice(0, mostLinks).forEach((k, i) => {
        const link = document.createElement('a');
        link.href = '#' + labels[k];
        link.textContent = 'line ' + labels[k];
        seenOn.append(...(i ? [', ', link] : [link]));
      });
      seenOn.append(sorted.length > mostLinks ? ' and ' + (sorted.length - mostLinks) + ' more.' : '.');
    };
    list('First printed on', first);
    list('Printed again on', again);
    return seenOn.childNodes.length ? seenOn : '';
  }

  // The map's entries and the one block's cells for the pieces touched.
  function drawHeap(n, step, touched) {
    const ids = new Set(step.focus.map((piece) => piece.id));
    const redraw = new Set();
    for (const id of touched) for (const twin of twins.get(id) || []) redraw.add(twin);
    mapFocus = null;
    for (const twin of redraw) {
      let focused = -1;
      for (let k = twin.first; k <= twin.last && focused < 0; ++k) if (ids.has('p' + k)) focused = k;
      twin.entry.setAttribute('class', twin.kind + ' ' + [...state.get('p' + twin.first)].join(' ') +
        (focused >= 0 ? ' focus' : ''));
      if (twin.element && focused >= 0) {
        const share = 100 / (twin.last - twin.first + 1);
        twin.element.style.left = (focused - twin.first) * share + '%';
        twin.element.style.width = share + '%';
      }
    }
    // The entries in sight, the placed one of a piece once its address is
    // printed: from the first on the map to the last, the first piece the
    // step is about kept in sight where they do not all fit.
    const inSight = step.focus.map((piece) => (twins.get(piece.id) || [])
      .find((t) => t.placed === t.entry.classList.contains('shown'))).filter(Boolean);
    if (inSight.length) {
      const order = (a, b) => (a.entry.compareDocumentPosition(b.entry) & Node.DOCUMENT_POSITION_FOLLOWING ? -1 : 1);
      const sorted = [...inSight].sort(order);
      mapFocus = [inSight[0].entry, sorted[0].entry, sorted[sorted.length - 1].entry];
    }
    for (const gap of gaps) {
      const on = gap.from <= n && n < gap.until;
      if (gap.on !== on) gap.gap.hidden = !(gap.on = on);
    }
    blockFocus = null;
    for (const id of touched) {
      const piece = document.getElementById(id);
      const twin = blockCells.get(piece.dataset.role);
      if (!twin) continue;
      // A cell given back shows as gone here too, whatever was written in it.
      const marks = state.get(id);
      const gone = ['released', 'reclaimed'].find((name) => marks.has(name));
      const focused = ids.has(id);
      twin.cell.setAttribute('class', twin.kind + (gone ? ' ' + gone : marks.has('written') ? ' written' : '') +
        (focused ? ' focus' : ''));
      if (focused) blockFocus = twin.cell;
    }
  }

  function show(n) {
    n = Math.min(Math.max(n, 1), total);
    if (asking) endQuestion();
    if (!verdict.hidden) verdict.hidden = true;
    const step = steps[n - 1];
    const before = line ? steps[line - 1] : { focus: [], self: null };
    const touched = new Set([...before.focus, ...step.focus, before.self, step.self].filter(Boolean).map((p) => p.id));
    marksAt(n, touched);
    for (const id of touched) {
      const piece = document.getElementById(id);
      const marks = marksOf(piece, state.get(id), step);
      if (drawn.get(id) === marks) continue;
      drawn.set(id, marks);
      piece.setAttribute('class', kinds.get(id) + ' ' + marks);
      // A dangling pointer's arrow, and the field it leaves from, say so themselves.
      const dangles = state.get(id).has('dangling');
      for (const pointer of piece.querySelectorAll('[data-pointer], [data-field~="rows"], [data-field~="data"]')) {
        pointer.classList.toggle('dangling', dangles);
      }
      const { item, said } = described.get(id);
      item.setAttribute('class', kinds.get(id) + ' ' + marks);
      // In the legend's order, however the marks came.
      const has = new Set(marks.split(' '));
      said.textContent = [...says].filter(([name]) => has.has(name)).map(([, words]) => ', ' + words).join('');
    }
    drawHeap(n, step, touched);
    const wasLocated = located;
    located = new Map([[lines[n - 1], 'step']]);
    line = n;
    mark(lines[n - 1], 'current');
    // The other lines that print an address this one prints: the line that
    // first printed it stands out from those that print it again.
    const first = new Set();
    const again = new Set();
    for (const address of step.prints) {
      const [origin, ...others] = printedBy.get(address);
      if (origin !== n - 1) first.add(origin);
      for (const k of others) if (k !== n - 1) again.add(k);
    }
    for (const k of first) mark(lines[k], 'origin');
    for (const k of again) mark(lines[k], 'match');
    statement = showStack(step);
    markWanted();
    for (const [element, value] of wasLocated) if (located.get(element) !== value) element.removeAttribute('aria-current');
    for (const [element, value] of located) if (wasLocated.get(element) !== value) element.setAttribute('aria-current', value);
    const label = labels[n - 1];
    const printedBefore = label.split('.')[0];
    const { labelLine, labelStep, labelFirst } = traceList.dataset;
    counter.textContent = (isPrinted(n) ? labelLine : printedBefore === '0' ? labelFirst : labelStep)
      .replace('{place}', label).replace('{line}', printedBefore) + ': ';
    // A link focused in the caption goes with it; the focus stays in the caption.
    const linkFocused = caption.contains(document.activeElement) && document.activeElement !== caption;
    caption.replaceChildren(counter, step.caption, linkLines(first, again));
    if (linkFocused) caption.focus();
    hideAhead();
    // Every change made, the page is laid out once, for the scrolls.
    revealStep();
    clearTimeout(addressTimer);
    addressTimer = setTimeout(writeAddress, addressDelay);
    if (n === lastStep()) pause();
  }

  // The address names the step shown. It is rewritten once the learner stays
  // on a step, not at every step of a held key: on a large page rewriting it
  // costs milliseconds in every engine, and Firefox then reads the whole page
  // again to see whether it is an article. An address the learner went to
  // meanwhile is left for its hashchange to show.
  const addressDelay = 300; // ms, longer than a held key repeats
  let addressTimer = null;
  let address = location.hash;
  function writeAddress() {
    if (location.hash !== address) return;
    const wanted = '#' + labels[line - 1];
    if (wanted === address) return;
    try {
      history.replaceState(null, '', wanted);
    } catch (e) {
      // Some browsers refuse to rewrite the address of a file opened from disk.
    }
    address = location.hash;
  }

  // The step the address names, and at once the address of that step (#N
  // past the last line names the last line): no step is held here, and a
  // driver or a reader of the address sees it right from the start.
  function showAddress() {
    address = location.hash;
    show(fromHash());
    clearTimeout(addressTimer);
    writeAddress();
  }

  // Scrolls each pane shown to what the step is about: the whole statement,
  // the current line, the first piece. Every pane is measured first, then
  // every pane scrolled, so that the page is laid out once.
  function revealStep() {
    const alone = narrow() ? shownView : null;
    const moves = [];
    if (statement && alone !== 'run' && alone !== 'map') moves.push([source, shiftToShow(source, statement[0], statement[1])]);
    if (alone === null || alone === 'run') {
      moves.push([traceList, shiftToShow(traceList, lines[line - 1])]);
      const focus = steps[line - 1].focus;
      if (focus.length) moves.push([figure, shiftToShow(figure, focus[0])]);
    }
    if (alone === null || alone === 'map') {
      if (mapFocus) {
        const [about, first, last] = mapFocus;
        const span = last.getBoundingClientRect().bottom - first.getBoundingClientRect().top;
        moves.push([mapPane, span <= mapPane.clientHeight ? shiftToShow(mapPane, first, last) : shiftToShow(mapPane, about)]);
      }
      if (blockFocus) moves.push([oneBlock, shiftToShow(oneBlock, blockFocus)]);
    }
    // Not scrollBy: WebKitGTK ignores it on a pane hidden and shown again.
    for (const [pane, [x, y]] of moves) {
      if (x) pane.scrollLeft += x;
      if (y) pane.scrollTop += y;
    }
  }

  // The picture's scale: as large as fits the pane, up to its own size, while
  // its 12 px text stays at least 10 px tall; or as the learner zoomed it,
  // kept from step to step.
  const picture = document.getElementById('picture');
  const bands = Array.from(picture.querySelectorAll('svg.band'), (band) => ({
    band,
    width: Number(band.getAttribute('width')),
    height: Number(band.getAttribute('height')),
  }));
  const natural = { width: bands.length ? bands[0].width : 1, height: bands.reduce((sum, b) => sum + b.height, 0) };
  const readable = 10.02 / 12;
  const zooms = { step: 1.25, least: 0.25, most: 4, fitMost: 1.25 };
  const fitButton = document.getElementById('fit');
  const scaleText = document.getElementById('scale');
  let fitting = true;
  let scale = 0;
  function fitScale() {
    const width = figure.offsetWidth - 2 * figure.clientLeft;
    const height = figure.offsetHeight - 2 * figure.clientTop;
    // In steps of 5 %, so that the scale reads plainly and a picture that fits is drawn at 100 %.
    const fits = Math.floor(Math.min(zooms.fitMost, width / natural.width, height / natural.height) * 20) / 20;
    return Math.max(fits, readable);
  }
  function setScale(wanted) {
    const next = Math.min(Math.max(wanted, zooms.least), zooms.most);
    if (next !== scale) {
      scale = next;
      for (const { band, width, height } of bands) {
        band.style.width = Math.floor(width * scale) + 'px';
        band.style.height = Math.floor(height * scale) + 'px';
      }
      scaleText.textContent = Math.round(scale * 100) + ' %';
      // The map and the one block zoom with it, their text the picture's size.
      for (const pane of [mapPane, oneBlock]) pane.style.fontSize = 12 * scale + 'px';
    }
    fitButton.setAttribute('aria-pressed', String(fitting));
    if (line) revealStep();
  }
  const fit = () => {
    fitting = true;
    setScale(fitScale());
  };
  const zoom = (factor) => {
    fitting = false;
    setScale(scale * factor);
  };
  new ResizeObserver(() => {
    if (fitting && !(narrow() && shownView !== 'run')) setScale(fitScale());
  }).observe(figure);

  // A button that shows or hides a part of the page.
  function folding(button, part, open) {
    const set = (shown) => {
      part.hidden = !shown;
      button.setAttribute('aria-expanded', String(shown));
    };
    set(open);
    button.addEventListener('click', () => set(part.hidden));
  }
  const roomy = matchMedia('(min-width: 1100px) and (min-height: 1000px)').matches;
  folding(document.getElementById('keys-button'), document.getElementById('keys'), roomy);
  folding(document.getElementById('marks'), document.getElementById('legend'), roomy);

  // In a narrow window, the run or the program.
  const main = document.querySelector('main');
  const views = document.getElementById('views');
  const viewButtons = { run: document.getElementById('view-run'), program: document.getElementById('view-program'),
    map: document.getElementById('view-map') };
  let shownView = 'run';
  function view(name) {
    shownView = name;
    main.classList.toggle('program-view', name === 'program');
    main.classList.toggle('map-view', name === 'map');
    for (const [which, button] of Object.entries(viewButtons)) button.setAttribute('aria-pressed', String(which === name));
    if (name === 'run' && fitting) setScale(fitScale());
    revealStep();
  }
  const narrow = () => getComputedStyle(views).display !== 'none';

  // The steps that can be shown: all of them, or the printed lines alone.
  const shown = (n) => !hiding || isPrinted(n);
  function nextStep(from, direction) {
    for (let n = from + direction; n >= 1 && n <= total; n += direction) if (shown(n)) return n;
    return from;
  }
  const firstStep = () => (shown(1) ? 1 : nextStep(1, 1));
  const lastStep = () => (shown(total) ? total : nextStep(total, -1));
  // In practice mode a step forward onto a question, or past one among the
  // steps not printed, asks it first; a step forward while it is asked shows
  // the step unanswered.
  function go(direction) {
    const target = asking && direction > 0 ? asking.target : nextStep(line, direction);
    if (practising && !asking && direction > 0) {
      for (let n = line + 1; n <= target; ++n) if (questionAt.has(n)) return ask(questionAt.get(n), target);
    }
    return show(target);
  }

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

  // #N is printed line N, #N.k the k-th step not printed after it; a step
  // past the last after line N is line N, and a line past the end the last.
  function fromHash() {
    const match = /^#([0-9]+)(\.[0-9]+)?$/.exec(location.hash);
    if (!match) return firstStep();
    if (stepOf.has(match[1] + (match[2] || ''))) return stepOf.get(match[1] + (match[2] || ''));
    if (stepOf.has(match[1])) return stepOf.get(match[1]);
    return Number(match[1]) > printedCount ? stepOf.get(String(printedCount)) || lastStep() : firstStep();
  }

  // Hiding the steps not printed keeps the place at the line they follow;
  // showing them again keeps the line in view.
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
    } else revealStep();
  }


  // Practice mode: the page holds a step back, asks its question, and shows
  // the step with the verdict once answered. The lines ahead stay hidden.
  const practiceButton = document.getElementById('practice');
  const panel = document.getElementById('practice-panel');
  const questionBox = document.getElementById('question');
  const verdict = document.getElementById('verdict');
  const score = document.getElementById('score');
  const questionAt = new Map(Array.from(document.querySelectorAll('template.question'),
    (template) => [Number(template.dataset.step) + 1, template]));
  const results = new Map();
  let practising = false;
  let asking = null;
  const sheet = document.styleSheets[0];
  const ahead = sheet.cssRules[sheet.insertRule('#trace li.none-ahead { visibility: hidden; }', sheet.cssRules.length)];
  let aheadSelector = '#trace li.none-ahead';
  // A change of selector restyles the whole page: made only when it differs.
  function hideAhead() {
    let selector = '#trace li.none-ahead';
    if (practising && line) {
      const item = lines[line - 1];
      const part = Array.prototype.indexOf.call(parts, item.parentElement) + 1;
      const place = Array.prototype.indexOf.call(item.parentElement.children, item) + 1;
      selector = `#trace ol:nth-of-type(${part}) > li:nth-child(n+${place + 1}), ` +
        `#trace ol:nth-of-type(n+${part + 1}) > li`;
    }
    if (selector !== aheadSelector) ahead.selectorText = aheadSelector = selector;
  }
  function ask(template, target) {
    pause();
    asking = { template, target };
    questionBox.replaceChildren(template.content.cloneNode(true));
    questionBox.dataset.kind = template.dataset.kind;
    questionBox.hidden = false;
    verdict.hidden = true;
    main.classList.add('asking');
    questionBox.focus({ preventScroll: true });
  }
  function endQuestion() {
    asking = null;
    questionBox.hidden = true;
    questionBox.replaceChildren();
    delete questionBox.dataset.kind;
    main.classList.remove('asking');
  }
  function answer(value) {
    const { template, target } = asking;
    const right = template.dataset.right.split(' ').includes(value);
    results.set(template, right);
    show(target);
    verdict.dataset.right = String(right);
    verdict.textContent = (right ? 'Right. ' : 'Not right. ') + template.dataset.why;
    verdict.hidden = false;
    score.textContent = [...results.values()].filter(Boolean).length + ' of ' + results.size;
  }
  function togglePractice() {
    practising = !practising;
    practiceButton.setAttribute('aria-pressed', String(practising));
    panel.hidden = !practising;
    main.classList.toggle('practising', practising);
    if (asking) endQuestion();
    verdict.hidden = true;
    hideAhead();
  }
  questionBox.addEventListener('click', (event) => {
    const choice = event.target.closest('button[data-value]');
    if (choice && asking) answer(choice.dataset.value);
  });
  // The pieces and lines themselves answer too: a piece of the picture or of
  // the map, a line of the trace.
  document.getElementById('figure').addEventListener('click', (event) => {
    const piece = event.target.closest('g.piece');
    if (piece && asking) answer(piece.id);
  });
  document.getElementById('map').addEventListener('click', (event) => {
    const entry = event.target.closest('[data-first]');
    if (entry && asking) answer('p' + entry.dataset.first);
  });
  const chooseNumber = (k) => () => {
    const choice = asking && questionBox.querySelectorAll('button[data-value]')[k - 1];
    if (!choice) return false;
    return answer(choice.dataset.value);
  };

  document.getElementById('first').addEventListener('click', () => show(firstStep()));
  document.getElementById('back').addEventListener('click', () => go(-1));
  document.getElementById('next').addEventListener('click', () => go(1));
  document.getElementById('last').addEventListener('click', () => show(lastStep()));
  playButton.addEventListener('click', togglePlay);
  hideButton.addEventListener('click', toggleHiding);
  document.getElementById('trace').addEventListener('click', (event) => {
    const item = event.target.closest('li');
    if (!item) return;
    const k = Array.prototype.indexOf.call(lines, item);
    if (asking) answer('l' + k);
    else show(k + 1);
  });
  // The rule the page states: the left and right arrows step wherever the
  // focus is; with Shift they scroll the focused pane sideways instead. The
  // up and down arrows are left to the browser, which scrolls the focused pane.
  const sideways = (direction) => () => {
    const pane = document.activeElement;
    if (pane && pane.tabIndex === 0 && pane.scrollWidth > pane.clientWidth) {
      pane.scrollLeft += direction * 40; // not scrollBy, for WebKitGTK, as in revealStep
    }
  };
  // A key for a view does nothing in a wide window, which shows them all, and
  // is left to the browser there.
  const narrowView = (name) => (narrow() ? view(name) : false);
  const zoomIn = () => zoom(zooms.step);
  const zoomOut = () => zoom(1 / zooms.step);
  const keys = {
    ArrowRight: () => go(1),
    ArrowLeft: () => go(-1),
    Home: () => show(firstStep()),
    End: () => show(lastStep()),
    ' ': togglePlay,
    '+': zoomIn,
    '=': zoomIn,
    '-': zoomOut,
    0: fit,
    p: () => narrowView('program'),
    r: () => narrowView('run'),
    m: () => narrowView('map'),
  };
  for (let k = 1; k <= 9; ++k) keys[k] = chooseNumber(k);
  // + is a shifted key on many keyboards.
  const shifted = { ArrowRight: sideways(1), ArrowLeft: sideways(-1), '+': zoomIn };
  document.addEventListener('keydown', (event) => {
    const action = (event.shiftKey ? shifted : keys)[event.key];
    if (!action || event.altKey || event.ctrlKey || event.metaKey) return;
    if (action() !== false) event.preventDefault();
  });
  document.getElementById('zoom-in').addEventListener('click', zoomIn);
  document.getElementById('zoom-out').addEventListener('click', zoomOut);
  fitButton.addEventListener('click', fit);
  practiceButton.addEventListener('click', togglePractice);
  viewButtons.run.addEventListener('click', () => view('run'));
  viewButtons.program.addEventListener('click', () => view('program'));
  viewButtons.map.addEventListener('click', () => view('map'));
  window.addEventListener('hashchange', showAddress);

  // The printed storyboard: each frame's picture as its step leaves it, the
  // live picture's pieces copied with that step's marks. The whole picture
  // where its text stays readable in the frame's room, otherwise that
  // readable size, around the piece the step is about.
  function drawStoryboard() {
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
      const n = Number(frame.dataset.step) + 1;
      for (; applied < n; ++applied) apply(marks, applied, true);
      const step = steps[n - 1];
      const svg = frame.querySelector('.frame-picture');
      const fits = Math.min(room.width / natural.width, room.height / natural.height, 1);
      const size = Math.max(fits, readable);
      const view = { x: 0, y: 0, width: Math.min(natural.width, room.width / size),
        height: Math.min(natural.height, room.height / size) };
      const about = step.focus[0];
      // As much as fits to the piece's left, where what points to it is,
      // and the piece in the middle from top to bottom.
      if (about && fits < readable) {
        // Its halo whole, as the page draws it round the box.
        const halo = box(about, 'rect.halo');
        const at = box(about);
        view.x = clamp(Math.min(halo.x, halo.x + halo.width - view.width), natural.width - view.width);
        view.y = clamp(at.y + at.height / 2 - view.height / 2, natural.height - view.height);
      }
      svg.setAttribute('viewBox', `${view.x} ${view.y} ${view.width} ${view.height}`);
      svg.setAttribute('width', Math.floor(view.width * size));
      svg.setAttribute('height', Math.floor(view.height * size));
      const inView = (x, y, width, height) => x < view.x + view.width && x + width > view.x &&
        y < view.y + view.height && y + height > view.y;
      for (const { band, height } of bands) {
        const top = band.viewBox.baseVal.y;
        if (!inView(view.x, top, view.width, height)) continue;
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
  setScale(fitScale());
  // Drawn as the page is printed: the frames' copies would otherwise cost every step a little.
  window.addEventListener('beforeprint', drawStoryboard, { once: true });
  if (new URLSearchParams(location.search).has('practice')) togglePractice();
  showAddress();
})();
