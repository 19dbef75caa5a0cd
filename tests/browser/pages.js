// The pages under test, and what a page shows, read off its DOM.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { expect } from './fixture.js';
import { expectedAfter, expectedSteps, parseTrace, provenPieces } from './trace.js';

const build = path.resolve(process.env.ARRAYS_BUILD || new URL('../../build', import.meta.url).pathname);

// A run's trace lines and its page's address.
export function files(run) {
  const base = path.join(build, run.preset, 'tests', run.test);
  for (const file of [base + '.trace', base + '.html']) {
    if (!existsSync(file)) {
      throw new Error(`${file} is missing: run cmake --workflow --preset ${run.preset === 'default' ? 'test' : run.preset}`);
    }
  }
  return { lines: parseTrace(readFileSync(base + '.trace', 'latin1')), url: pathToFileURL(base + '.html').href };
}

// The window sizes every engine is tested at: a phone, a small laptop, a laptop, a desktop.
export const sizes = [[390, 844], [800, 600], [1280, 800], [1920, 1080]];

export const pageOf = (name) => files({ preset: 'default', test: `layout.${name}` });

// The records gdb made of a run, and the page made of the trace it printed.
export function gdbFiles(name) {
  const base = path.join(build, 'default', 'tests', `gdb.${name}`);
  for (const file of [base + '.records', base + '.html']) {
    if (!existsSync(file)) throw new Error(`${file} is missing: run cmake --workflow --preset test, with gdb`);
  }
  return {
    records: readFileSync(base + '.records', 'utf8').trim().split('\n').map((line) => JSON.parse(line)),
    url: pathToFileURL(base + '.html').href,
  };
}

// Nothing went wrong on the page: no console error, page error or request
// beyond the page itself, as the driver reports them, and as the page's own
// record of what it fetched says, in every engine.
export async function expectNoProblems(tab, testInfo) {
  const fetched = await tab.evaluate(() => performance.getEntriesByType('resource').map((entry) => entry.name));
  expect(fetched, 'what the page fetched').toEqual([]);
  if (tab.problems === null) {
    testInfo.annotations.push({ type: 'not watched',
      description: "WebKitWebDriver reports no console messages: only the page's own record of requests is checked" });
  } else {
    expect(tab.problems).toEqual([]);
  }
}

// What the page shows now, read off the DOM in one go: each piece drawn, by
// name, with its marks and the texts a reader sees in it; the current step,
// the lines marked as first printing or printing again an address it prints,
// and the caption.
export function readPage() {
  const markNames = ['allocated', 'shown', 'written', 'read', 'destroying', 'released', 'ended', 'dangling',
    'uncertain', 'reclaimed', 'set'];
  // Whether an element's line of text lies within its borders; null where
  // it is not laid out, as the map is not beside a narrow window's run.
  const lineFits = (el) => {
    if (el.getClientRects().length === 0) return null;
    const style = getComputedStyle(el);
    const inside = el.getBoundingClientRect().height - parseFloat(style.borderTopWidth) -
      parseFloat(style.borderBottomWidth);
    return parseFloat(style.lineHeight) <= inside + 0.01;
  };
  const pieces = {};
  const focus = [];
  const self = [];
  for (const el of document.querySelectorAll('#picture svg .piece')) {
    const role = el.dataset.role;
    const name = role === 'a' ? 'array' : role.startsWith('cell ') ? `cell [${role.split(' ')[1]}][${role.split(' ')[2]}]`
      : role;
    const shown = (t) => getComputedStyle(t).display !== 'none';
    const texts = [...el.querySelectorAll('text:not(.this-note, .released-note, .reclaimed-note)')].filter(shown)
      .map((t) => t.textContent);
    // Given back or taken back, in a word.
    const notes = [...el.querySelectorAll('.released-note, .reclaimed-note')].filter(shown).map((t) => t.textContent);
    if (el.classList.contains('focus')) focus.push(name);
    // this, as the piece shows it: its outline and the word.
    const note = el.querySelector('.this-note');
    if (el.classList.contains('this') || (note && shown(note))) self.push(name);
    if (el.classList.contains('this') !== Boolean(note && shown(note))) self.push(`${name}, without its word this`);
    if (getComputedStyle(el).visibility !== 'visible') continue;
    pieces[name] = { marks: markNames.filter((m) => el.classList.contains(m)), texts, note: notes.join(' | ') || null };
  }
  const items = [...document.querySelectorAll('#trace li')];
  const headFill = (el) => getComputedStyle(el.querySelector('rect.head')).fill;
  const marked = (name) => items.flatMap((li, k) => (li.classList.contains(name) ? [k + 1] : []));
  return {
    line: items.findIndex((li) => li.classList.contains('current')) + 1,
    currents: document.querySelectorAll('#trace li.current').length,
    stepAttribute: items.findIndex((li) => li.getAttribute('aria-current') === 'step') + 1,
    matches: marked('match'),
    origins: marked('origin'),
    hash: location.hash,
    place: document.querySelector('#caption .counter').textContent,
    // The caption's own words, without the step's place or the links to other lines.
    caption: [...document.getElementById('caption').childNodes].filter((node) => node.nodeType === Node.TEXT_NODE)
      .map((node) => node.textContent).join(''),
    // The caption the page's data gives the current line.
    stepCaption: document.querySelector('#trace li.current')?.dataset.caption,
    pieces,
    // Drawn or kept as data: a part not drawn is kept in its slice's template.
    piecesInAll: document.querySelectorAll('#picture svg .piece').length + [...document.querySelectorAll('#picture > template')]
      .reduce((sum, slice) => sum + slice.content.querySelectorAll('.piece').length, 0),
    focus,
    self,
    // The heap by address as drawn: its pieces and gaps in sight, in order,
    // each address and size as its text gives them.
    map: [...document.querySelectorAll('#map .strip > li')].filter((el) => getComputedStyle(el).display !== 'none')
      .map((el) => ({ gap: el.hasAttribute('data-gap'), kind: el.dataset.gap, role: el.dataset.role,
        start: el.querySelector('.start')?.textContent,
        bytes: el.hasAttribute('data-gap')
          ? (el.textContent.startsWith('no gap') ? '0' : /(\d+) bytes?/.exec(el.textContent)?.[1])
          : /allocation \d+: (\d+) bytes?(?=$|,)/.exec(el.textContent)?.[1] ?? '',
        fits: lineFits(el) })),
    // The pieces allocated but not printed yet, as listed apart from the map.
    pending: [...document.querySelectorAll('#map .pending > li')].filter((el) => getComputedStyle(el).display !== 'none')
      .map((el) => ({ role: el.dataset.role, maybe: el.querySelector('.maybe') &&
        getComputedStyle(el.querySelector('.maybe')).display !== 'none' && el.querySelector('.maybe').textContent })),
    // Every text of the map and the one block drawn that is cut off: one
    // whose box is narrower or shorter than the text it holds. (A row of the
    // one block far out of view is not drawn, and has no size to measure.)
    clipped: [...document.querySelectorAll('#map li, #one-block .cell')]
      .filter((el) => el.checkVisibility({ contentVisibilityAuto: true }) && (el.scrollWidth > el.clientWidth + 1 ||
        el.scrollHeight > el.clientHeight + 1))
      .map((el) => el.textContent),
    // The same elements as one block: each cell written, given back or the step's.
    oneBlock: [...document.querySelectorAll('#one-block .cell')]
      .filter((el) => ['written', 'released', 'reclaimed', 'focus'].some((name) => el.classList.contains(name)))
      .map((el) => `${el.textContent} ${[...el.classList].filter((name) => !['cell', 'row-start'].includes(name))
        .join(' ')}`),
    // Each pointer's arrow in sight, whether it is drawn dangling, and the
    // field it leaves from as it reads, with whether that says it dangles.
    pointers: [...document.querySelectorAll('#picture svg [data-pointer]')]
      .filter((el) => getComputedStyle(el).display !== 'none' && getComputedStyle(el).visibility === 'visible')
      .map((el) => {
        const { pointer } = el.dataset;
        const field = pointer === 'a rows' ? 'rows' : pointer.endsWith(' data') ? 'data' : null;
        const fields = field ? [...el.closest('.piece').querySelectorAll(`[data-field~="${field}"]`)]
          .filter((f) => getComputedStyle(f.closest('text')).display !== 'none') : [];
        return { pointer, dangling: el.classList.contains('dangling'),
          field: fields.map((f) => `${f.textContent}${f.classList.contains('dangling') ? ' (dangling)' : ''}`).join(' ') };
      }),
    // As drawn: the table's head beside the heads of the rows released.
    // A large run's table, out of sight, is not drawn.
    tableHeadFill: document.querySelector('svg .piece.table') && headFill(document.querySelector('svg .piece.table')),
    releasedRowHeadFills: [...document.querySelectorAll('svg .piece.row.released:not(.uncertain)')].map(headFill),
  };
}

export const snapshot = (tab) => tab.evaluate(readPage);

// In the page: resolves once two more frames are drawn. What the page does at
// the frame after a change (a pane resized refits the picture and scrolls
// every pane to the step again) is then done, and a click is aimed where it
// will land.
// Goes to a step by the page's address, without loading the page again:
// the page's own hashchange listener, added first, has shown it by the
// time this one hears the change. Gives the current trace item's id. The
// page rewrites its address to the step shown only once the learner stays
// there: an address that still names the step asked for, while the page
// shows another, is first set to none.
export const goToStep = (label) => new Promise((resolve) => {
  const current = () => document.querySelector('#trace li.current')?.id;
  if (current() === `s${label}`) {
    resolve(current());
    return;
  }
  const go = () => {
    addEventListener('hashchange', () => resolve(current()), { once: true });
    location.hash = label;
  };
  if (location.hash === `#${label}`) {
    addEventListener('hashchange', go, { once: true });
    location.hash = '';
  } else {
    go();
  }
});

export const twoFrames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
export const framesDrawn = (tab) => tab.evaluate(twoFrames);

// The one block's rows as laid out: for each line of the pane, top to
// bottom, the row its cells belong to and how many there are, the cells
// read from their own roles; whether each cell stands after the one before
// on its line; how far each line starts from the first line's start; and
// whether the step's cell is there and lies in the pane. Every row is
// measured drawn, as the page draws them all for a moment when their size
// changes: a row far out of the pane's view is otherwise only held at a size.
export function blockLines() {
  const pane = document.getElementById('one-block');
  const list = pane.querySelector('.cells');
  const sizing = list?.classList.contains('sizing');
  list?.classList.add('sizing');
  const lines = [];
  let last = null;
  let inOrder = true;
  for (const cell of pane.querySelectorAll('.cell')) {
    const box = cell.getBoundingClientRect();
    const [, row, column] = cell.dataset.role.split(' ').map(Number);
    if (!last || box.top > last.box.top + 1) lines.push({ rows: new Set(), cells: 0, left: box.left, first: column });
    else if (box.top < last.box.top - 1 || box.left <= last.box.left) inOrder = false;
    lines.at(-1).rows.add(row);
    lines.at(-1).cells += 1;
    last = { box };
  }
  const start = lines[0]?.left ?? 0;
  const view = pane.getBoundingClientRect();
  const focus = pane.querySelector('.cell.focus')?.getBoundingClientRect();
  if (!sizing) list?.classList.remove('sizing');
  return { lines: lines.map(({ rows, cells, left, first }) => ({ rows: [...rows], cells, first,
    indent: Math.round(left - start) })), inOrder,
  focusInView: Boolean(focus) && focus.top >= view.top && focus.bottom <= view.bottom &&
    focus.left >= view.left && focus.right <= view.right };
}

// What is wrong with the one block's lines, as blockLines read them, for a
// block of `columns` elements a row: a line holding two rows' cells, a row
// whose lines hold other than whole cells in order from its first, a row's
// first line not at the block's start or a further one not indented under it.
export function blockLineProblems({ lines }, columns) {
  const problems = [];
  let at = 0; // the column the next line of the row goes on from
  for (const [k, line] of lines.entries()) {
    if (line.rows.length !== 1) problems.push(`line ${k + 1} holds rows ${line.rows}`);
    if (line.first !== at) problems.push(`line ${k + 1} starts at element ${line.first}, not ${at}`);
    if (at === 0 ? line.indent !== 0 : line.indent <= 0) {
      problems.push(`line ${k + 1} starts ${line.indent} px from the block's start`);
    }
    at = (at + line.cells) % columns;
  }
  if (at !== 0) problems.push('the last row ends short');
  return problems;
}

// The picture's scale as drawn, whether the page says it fits, and whether
// the piece the step is about, the first it names, lies in the picture's pane.
export function pictureState() {
  const band = document.querySelector('#picture svg.band');
  const current = document.querySelector('#trace li.current');
  const piece = document.querySelector(`#p${current.dataset.focus.split(' ')[0]} rect:not(.halo)`)
    .getBoundingClientRect();
  const figure = document.getElementById('figure').getBoundingClientRect();
  return {
    scale: band.getBoundingClientRect().width / band.viewBox.baseVal.width,
    fit: document.getElementById('fit').getAttribute('aria-pressed'),
    focusInView: piece.left >= figure.left && piece.right <= figure.right && piece.top >= figure.top &&
      piece.bottom <= figure.bottom,
    sideways: document.documentElement.scrollWidth > document.documentElement.clientWidth,
    line: current.textContent,
  };
}

// Whether the map shows, inside its pane, the entry of the piece the step is
// about first (a cell's block), as the picture keeps that piece in sight;
// null where that piece is not on the heap.
export function mapState() {
  const current = document.querySelector('#trace li.current');
  const piece = document.getElementById('p' + (current.dataset.focus || '').split(' ')[0]);
  if (!piece) return null;
  const about = piece.dataset.role.replace(/^cell (\d+) \d+$/, 'block $1');
  const pane = document.getElementById('map');
  const entry = [...pane.querySelectorAll(`.entry.focus[data-role="${about}"]`)]
    .find((el) => getComputedStyle(el).display !== 'none');
  if (!entry) return null;
  const [r, p] = [entry.getBoundingClientRect(), pane.getBoundingClientRect()];
  return { role: about, inView: r.top >= p.top + pane.clientTop - 1 &&
    r.bottom <= p.top + pane.clientTop + pane.clientHeight + 1 };
}

// The trace's current line: whether it is wholly in the trace's view, and how
// far, in CSS px, the printed line nearest it sits from its own number in the
// column beside the lines (the centres of the two compared). The number is
// found in that column's text, as the reader sees it, not from the line's place.
export function traceLineState() {
  const trace = document.getElementById('trace');
  const hiding = trace.classList.contains('hide-unprinted');
  // A step not printed has a place N.k, which its id carries.
  const unprinted = (li) => li.id.includes('.');
  const shown = [...trace.querySelectorAll('li')].filter((li) => !(hiding && unprinted(li)));
  const current = trace.querySelector('li.current');
  let k = shown.indexOf(current);
  while (k > 0 && unprinted(shown[k])) --k;
  while (unprinted(shown[k])) ++k;
  // The numbers' text is split among a block for each part of the trace.
  const blocks = [...trace.querySelectorAll('.numbers > div')].map((block) => block.firstChild).filter(Boolean);
  const rows = blocks.map((text) => text.data).join('').split('\n');
  let start = rows.slice(0, k).reduce((sum, row) => sum + row.length + 1, 0);
  let block = 0;
  while (start >= blocks[block].data.length) start -= blocks[block++].data.length;
  const range = document.createRange();
  range.setStart(blocks[block], start);
  range.setEnd(blocks[block], start + rows[k].length);
  // The widest of the range's boxes: WebKitGTK adds an empty one at the end
  // of the row before. None where the numbers' part is not drawn yet, as
  // until the frame after a jump to it.
  const boxes = [...range.getClientRects()];
  const number = boxes.reduce((a, b) => (b.width > a.width ? b : a), { width: -1, top: NaN, bottom: NaN });
  const [line, here, pane] = [shown[k], current, trace].map((el) => el.getBoundingClientRect());
  const top = pane.top + trace.clientTop;
  return { number: rows[k], drawn: boxes.length > 0,
    inView: here.top >= top - 1 && here.bottom <= top + trace.clientHeight + 1,
    offset: (number.top + number.bottom) / 2 - (line.top + line.bottom) / 2 };
}

// One comparison a step: what the page shows against what the trace says the
// program has done by then.
export function checkAgainstTrace(seen, lines, n, run = expectedSteps(lines)) {
  const want = expectedAfter(lines, n, run);
  const order = ['allocated', 'shown', 'written', 'read', 'destroying', 'released', 'ended', 'dangling', 'uncertain',
    'reclaimed', 'set'];
  const wantPieces = {};
  for (const [name, { marks, texts, note }] of want.pieces) {
    wantPieces[name] = { marks: order.filter((m) => marks.has(m)), texts: texts ?? seen.pieces[name]?.texts, note };
  }
  const where = `at step ${want.label}`;
  // A large run's picture draws the pieces in or near sight, and the step's
  // own wherever they are; a small one draws every piece.
  if (seen.piecesInAll > 600) {
    const drawn = Object.keys(seen.pieces);
    expect(drawn.length, `pieces drawn ${where}`).toBeLessThan(want.pieces.size / 4);
    for (const piece of want.focus) expect(drawn, `the pieces step ${want.label} is about, drawn`).toContain(piece);
    for (const name of Object.keys(wantPieces)) if (!drawn.includes(name)) delete wantPieces[name];
  }
  const drawnWant = { ...want, pieces: new Map([...want.pieces].filter(([name]) => name in wantPieces)) };
  expect({ line: seen.line, currents: seen.currents, step: seen.stepAttribute, pieces: seen.pieces }, where)
    .toEqual({ line: n, currents: 1, step: n, pieces: wantPieces });
  expect(seen.focus.sort(), `the pieces step ${want.label} is about`).toEqual([...want.focus].sort());
  expect(seen.self, `what this points to at step ${want.label}`).toEqual(want.self);
  expect(seen.origins, `the lines that first printed what step ${want.label} prints`).toEqual(want.origins);
  expect(seen.matches, `the lines printing it again, at step ${want.label}`).toEqual(want.matches);
  expect(seen.caption.length, `the caption at step ${want.label}`).toBeGreaterThan(20);
  expect(seen.caption, `the caption at step ${want.label}, as the page's data gives it`).toBe(seen.stepCaption);
  const [printed, unprinted] = want.label.split('.');
  // A printed line's caption names the element or the row object the line is about.
  const cell = /^cell \[(\d+)\]\[(\d+)\]$/.exec(want.focus[0]);
  const row = /^row (\d+)$/.exec(want.focus[0]);
  if (unprinted === undefined && (cell || row)) {
    expect(cell ? seen.caption.includes(`[${cell[1]}][${cell[2]}]`)
      : new RegExp(`row (object )?${row[1]}\\b|rows\\[${row[1]}\\]`, 'i').test(seen.caption),
    `the caption at step ${want.label} names ${want.focus[0]}: "${seen.caption}"`).toBe(true);
  }
  expect(seen.place, `the caption's start at step ${want.label}`).toBe(unprinted === undefined
    ? `Line ${printed} of ${lines.length}: `
    : `Step ${want.label}, not printed, ${printed === '0' ? 'before line 1' : `after line ${printed}`} of ${lines.length}: `);
  checkPointers(seen.pointers, drawnWant);
  checkMap(seen.map, lines, want.label);
  expect(seen.clipped, `the texts of the map and the one block cut off at step ${want.label}`).toEqual([]);
  checkOneBlock(seen.oneBlock, want, run);
  // Where the trace cannot tell whether a piece was allocated, its entry says so in words.
  for (const [name, { marks }] of want.pieces) {
    if (!marks.has('uncertain')) continue;
    expect(seen.pending.find((entry) => entry.role === name)?.maybe, `${name}'s entry at step ${want.label}`)
      .toBe(', maybe allocated: the trace cannot tell');
  }
  // A table given back is drawn like the rows given back before it.
  if (want.pieces.get('table').marks.has('released') && seen.tableHeadFill) {
    for (const fill of seen.releasedRowHeadFills) {
      expect(seen.tableHeadFill, `the table's head at step ${want.label}`).toBe(fill);
    }
  }
}

// An arrow for each pointer that is set, from the field that holds it: a's
// rows, each slot that holds its row object, each row object's data. One
// whose storage was given back is drawn and said to dangle.
function checkPointers(seen, want) {
  const expected = [];
  for (const [name, { marks, texts }] of want.pieces) {
    const dangling = marks.has('dangling');
    const mark = (text) => `${text}${dangling ? ' (dangling)' : ''}`;
    if (name === 'array' && marks.has('shown')) {
      expected.push({ pointer: 'a rows', dangling, field: mark(texts.find((t) => t.startsWith('rows = '))) });
    } else if (name.startsWith('slot ') && marks.has('set') && !marks.has('released')) {
      expected.push({ pointer: name, dangling, field: '' });
    } else if (name.startsWith('row ') && marks.has('set') && !marks.has('released')) {
      const data = texts.at(-1).split(', ').find((t) => t.startsWith('data'));
      expected.push({ pointer: `${name} data`, dangling, field: mark(data) });
    }
  }
  const order = (list) => [...list].sort((a, b) => a.pointer.localeCompare(b.pointer));
  expect(order(seen), `the pointers drawn at step ${want.label}`).toEqual(order(expected));
}

// The heap by address at a step: exactly the pieces printed by then, each
// at the trace's address, in address order, with the sizes the trace proves,
// and one gap between each two, as far apart as their addresses are.
const proven = new WeakMap();
export function checkMap(entries, lines, label) {
  if (!proven.has(lines)) proven.set(lines, provenPieces(lines));
  const address = (piece) => BigInt('0x' + piece.start);
  const linesShown = Number(label.split('.')[0]);
  const want = proven.get(lines).filter((piece) => piece.line <= linesShown)
    .sort((a, b) => (address(a) < address(b) ? -1 : 1));
  const placed = entries.filter((entry) => !entry.gap);
  expect(entries.filter((entry) => entry.fits === false).map((entry) => entry.role ?? `gap ${entry.kind}`),
    `the map's entries whose text runs out of their box at step ${label}`).toEqual([]);
  expect(placed.map(({ role, start, bytes }) => `${role} at ${start}, ${bytes || '?'} bytes`),
    `the pieces on the map at step ${label}`)
    .toEqual(want.map(({ role, start, bytes }) => `${role} at ${start}, ${bytes ?? '?'} bytes`));
  expect(entries.map((entry) => (entry.gap ? 'gap' : 'piece')).join(' '), `the map's order at step ${label}`)
    .toBe(placed.map(() => 'piece').join(' gap '));
  for (let i = 1; i < entries.length; i += 2) {
    const [low, gap, high] = [want[(i - 1) / 2], entries[i], want[(i + 1) / 2]];
    const distance = address(high) - address(low) - (low.bytes ?? 0n);
    expect({ kind: gap.kind, bytes: gap.bytes }, `the gap after ${low.role} at step ${label}`).toEqual(
      { kind: low.bytes === null ? 'from-start' : distance < 0n ? 'overlap' : 'between',
        bytes: String(distance < 0n ? -distance : distance) });
  }
}

// The same cells as one block, of ints 4 bytes each, row after row; a
// failed run's trace does not say how many rows, and draws none. One
// built-in array goes back whole: its cells are drawn given back only once
// every row's block is, and taken back all at once as the process ends.
function checkOneBlock(seen, want, run) {
  const real = [...want.pieces].filter(([name]) => name.startsWith('cell '));
  const gone = real.some(([, { marks }]) => marks.has('reclaimed')) ? 'reclaimed'
    : real.length === run.rows * run.columns && real.every(([, { marks }]) => marks.has('released')) ? 'released' : null;
  const cells = run.failed ? [] : real.flatMap(([name, { marks }]) => {
    const [i, j] = name.slice('cell ['.length, -1).split('][').map(Number);
    const state = gone ?? (marks.has('written') ? 'written' : null);
    const names = [state, want.focus.includes(name) ? 'focus' : null].filter(Boolean);
    return names.length ? [`[${i}][${j}] +${(i * run.columns + j) * 4} ${names.join(' ')}`] : [];
  });
  expect([...seen].sort(), `the one block's cells at step ${want.label}`).toEqual(cells.sort());
}

// How the marks are drawn, as the engine computes their styles: the outline
// and fill of the table's head and of each slot, and the fill of the table's
// open end; the pieces being destroyed; the fill of each piece, map entry
// and one block cell given back or taken back, beside the fill each pane's
// style gives the two marks (the legend's swatches for the picture, and an
// entry and a cell made for the moment and taken away again); how many of
// the one block's cells are drawn gone and how many not; and its words.
export function readMarkStyles() {
  const style = (el) => getComputedStyle(el);
  const box = (piece) => piece.querySelector(':scope > rect:not(.halo)');
  const outline = (rect) => ['stroke', 'strokeWidth', 'strokeDasharray', 'fill'].map((name) => style(rect)[name])
    .join(' ');
  const gone = ['released', 'reclaimed'];
  const probed = (parent, tag, className) => {
    const el = parent.appendChild(document.createElement(tag));
    el.className = className;
    const fill = style(el).backgroundImage;
    el.remove();
    return fill;
  };
  const fills = Object.fromEntries(gone.map((name) => [name, {
    picture: style(document.querySelector(`#legend .swatch.${name} rect`)).fill,
    map: probed(document.getElementById('map'), 'li', `entry ${name}`),
    block: probed(document.getElementById('one-block'), 'div', `cell ${name}`),
  }]));
  const drawn = (el) => style(el).display !== 'none' && el.checkVisibility();
  const goneOf = (el) => gone.find((name) => el.classList.contains(name));
  const table = document.querySelector('#picture svg .piece.table');
  const openEnd = document.querySelector('#picture svg .open-end rect');
  const cells = [...document.querySelectorAll('#one-block .cell')];
  return {
    fills,
    table: outline(box(table)),
    slots: [...document.querySelectorAll('#picture svg .piece.slot')].filter((p) => style(p).visibility === 'visible')
      .map((p) => ({ role: p.dataset.role, dangling: p.classList.contains('dangling'), outline: outline(box(p)) })),
    openEnd: openEnd && { fill: style(openEnd).fill, table: style(box(table)).fill },
    destroying: [...document.querySelectorAll('#picture svg .piece.destroying')].map((p) => p.dataset.role),
    gone: [
      ...[...document.querySelectorAll('#picture svg .piece')].filter(goneOf)
        .map((p) => ({ pane: 'picture', name: p.dataset.role, mark: goneOf(p), fill: style(box(p)).fill })),
      ...[...document.querySelectorAll('#map .entry')].filter((e) => goneOf(e) && drawn(e))
        .map((e) => ({ pane: 'map', name: e.dataset.role, mark: goneOf(e), fill: style(e).backgroundImage })),
      ...cells.filter(goneOf)
        .map((c) => ({ pane: 'block', name: c.dataset.role, mark: goneOf(c), fill: style(c).backgroundImage })),
    ],
    blockCells: { gone: cells.filter(goneOf).length, live: cells.filter((c) => !goneOf(c)).length },
    blockWords: [...document.querySelectorAll('#one-block .block-words:not([hidden]) .so-far')]
      .map((el) => el.textContent).join(''),
  };
}

// The marks as drawn at a step: a slot outlined and filled as its table,
// unless it dangles, and the open end filled as the table; none but a and
// the row objects being destroyed; a piece, entry or cell given back filled
// otherwise than one taken back, in each pane, as its style gives that mark;
// the one block's cells all gone or none.
export function checkMarkStyles(seen, label) {
  const where = `at step ${label}`;
  for (const pane of ['picture', 'map', 'block']) {
    expect(seen.fills.released[pane], `the ${pane}'s fills for given back and taken back`)
      .not.toBe(seen.fills.reclaimed[pane]);
  }
  for (const slot of seen.slots.filter((s) => !s.dangling)) {
    expect(slot.outline, `${slot.role}'s outline and fill, against the table's, ${where}`).toBe(seen.table);
  }
  if (seen.openEnd) expect(seen.openEnd.fill, `the open end's fill ${where}`).toBe(seen.openEnd.table);
  expect(seen.destroying.filter((role) => !/^(a|row \d+)$/.test(role)), `being destroyed ${where}`).toEqual([]);
  for (const { pane, name, mark, fill } of seen.gone) {
    expect(fill, `${name}, ${mark}, in the ${pane} ${where}`).toBe(seen.fills[mark][pane]);
  }
  expect(seen.blockCells.gone === 0 || seen.blockCells.live === 0,
    `the one block drawn gone a row at a time ${where}: ${JSON.stringify(seen.blockCells)}`).toBe(true);
}

// The readers below read the current step alone, in the page; the walk
// (walk.test.js) sends them in together, so each must be self-contained.

// What a screen reader reaches beside the picture: the list's name, and
// each piece shown as the one sentence its item reads, without the parts
// its marks hide.
export function readMemory() {
  const items = [...document.querySelectorAll('#memory [role="listitem"]')];
  const reads = (el) => [...el.childNodes].map((node) => (node.nodeType === Node.TEXT_NODE ? node.textContent
    : getComputedStyle(node).display === 'none' ? '' : reads(node))).join('');
  return {
    count: items.length,
    pieces: document.querySelectorAll('#picture svg .piece').length,
    named: document.getElementById('memory').getAttribute('aria-label'),
    sentences: items.filter((item) => getComputedStyle(item).visibility === 'visible').map(reads),
  };
}

// Each text shown on a piece of the picture against each colour behind it,
// as WCAG reckons contrast: every stripe of a hatching counts, and every
// opacity is composited over what lies under the piece, down to the pane's
// own background. Returns the texts under 4.5:1, and how many were checked.
export function textContrast() {
  const rgba = (css) => {
    const [r, g, b, a = 1] = css.match(/[\d.]+/g).map(Number);
    return [r, g, b, a];
  };
  const over = (top, alpha, under) => under.map((c, k) => top[k] * alpha + c * (1 - alpha));
  const luminance = (rgb) => {
    const [r, g, b] = rgb.map((c) => (c / 255 <= 0.04045 ? c / 255 / 12.92 : ((c / 255 + 0.055) / 1.055) ** 2.4));
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const contrast = (a, b) => {
    const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
    return (light + 0.05) / (dark + 0.05);
  };
  const shown = (el) => getComputedStyle(el).display !== 'none' && getComputedStyle(el).visibility === 'visible';
  const alphaOf = (el) => Number(getComputedStyle(el).opacity) * Number(getComputedStyle(el).fillOpacity);
  // The colours a shape's fill paints: one, or each of its pattern's.
  const paints = (shape) => {
    const fill = getComputedStyle(shape).fill;
    const pattern = /url\(["']?#([^"')]+)/.exec(fill);
    if (!pattern) return fill === 'none' ? [] : [rgba(fill)];
    return [...document.getElementById(pattern[1]).querySelectorAll('rect, path')]
      .map((part) => rgba(getComputedStyle(part)[part.tagName === 'path' ? 'stroke' : 'fill']));
  };
  const under = (shape, x, y) => {
    const box = shape.getBBox();
    return x >= box.x && x <= box.x + box.width && y >= box.y && y <= box.y + box.height;
  };
  const background = rgba(getComputedStyle(document.getElementById('figure')).backgroundColor);
  // A piece's colours follow from its classes: each text is worked out once
  // for each set of classes its piece has, and the answer kept for the walk.
  const known = (window.contrastKnown ??= new Map());
  const found = [];
  let checked = 0;
  for (const text of document.querySelectorAll('#picture svg .piece text')) {
    const piece = text.closest('.piece');
    const key = `${piece.id} ${piece.getAttribute('class')} ${[...piece.querySelectorAll('text')].indexOf(text)}`;
    if (known.has(key)) {
      const { seen, low } = known.get(key);
      checked += seen;
      found.push(...low);
      continue;
    }
    const before = found.length;
    known.set(key, { seen: 0, low: [] });
    if (!shown(text)) continue;
    ++checked;
    known.get(key).seen = 1;
    // The middle of the text's first glyph, over which its layers lie.
    const x = Number(text.getAttribute('x')) + (getComputedStyle(text).textAnchor === 'end' ? -3 : 3);
    const y = Number(text.getAttribute('y')) - 4;
    const regions = [...piece.closest('svg').querySelectorAll('rect.region')].filter((r) => under(r, x, y));
    const boxes = [...piece.querySelectorAll('rect')].filter((shape) => shown(shape) && under(shape, x, y));
    // Under the piece: the pane, and the region it lies in.
    let floor = background.slice(0, 3);
    for (const region of regions) floor = over(paints(region)[0], alphaOf(region), floor);
    // The piece's own layers, each colour they may paint there; then the
    // piece, with its text, as a group at its opacity over the floor.
    let behind = [floor];
    for (const shape of boxes) {
      behind = behind.flatMap((b) => paints(shape).map((p) => over(p, alphaOf(shape) * p[3], b)));
    }
    const groupAlpha = Number(getComputedStyle(piece).opacity);
    const ink = rgba(getComputedStyle(text).fill);
    for (const colour of behind) {
      const textSeen = over(over(ink, alphaOf(text) * ink[3], colour), groupAlpha, floor);
      const ratio = contrast(textSeen, over(colour, groupAlpha, floor));
      if (ratio < 4.5) {
        found.push(`${piece.dataset.role} ${piece.getAttribute('class').replace(/^piece \w+ ?/, '')}: ` +
          `"${text.textContent}" at ${ratio.toFixed(2)}:1`);
      }
    }
    known.get(key).low = found.slice(before);
  }
  return { found, checked };
}

// What is out of place at this step, from a phone to a wide screen: what a
// learner needs of the step is in view, nothing scrolls sideways, and the
// page is the window. `wide`: the run beside the program, where the whole
// picture must fit its pane at a readable size; otherwise a narrow window,
// which shows the run or the program, switched by p and r, and, with
// `switching`, checks both. Shows the run again before it returns.
export function layoutProblems(wide, switching = true) {
  const key = (name) => document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  // Within the visible part of the pane, scroll bars left out, and of the window.
  const inView = (el, pane) => {
    const r = el.getBoundingClientRect();
    const p = pane.getBoundingClientRect();
    const left = Math.max(0, p.left + pane.clientLeft);
    const top = Math.max(0, p.top + pane.clientTop);
    const right = Math.min(innerWidth, p.left + pane.clientLeft + pane.clientWidth);
    const bottom = Math.min(innerHeight, p.top + pane.clientTop + pane.clientHeight);
    return r.left >= left - 1 && r.top >= top - 1 && r.right <= right + 1 && r.bottom <= bottom + 1;
  };
  const byId = (id) => document.getElementById(id);
  const [trace, figure, source, stack, caption] = ['trace', 'figure', 'source', 'stack', 'caption'].map(byId);
  const items = [...document.querySelectorAll('#trace li')];
  const box = (piece) => piece.querySelector('rect:not(.halo)');
  const statementInView = () => [...document.querySelectorAll('#source code.statement')]
    .every((code) => inView(code, source));
  const frameInView = () => !stack.firstElementChild || inView(stack.firstElementChild, stack);
  const current = document.querySelector('#trace li.current');
  const wrong = [];
  const root = document.documentElement;
  if (root.scrollWidth > root.clientWidth || root.scrollHeight > innerHeight || scrollY !== 0) {
    wrong.push('the window scrolls');
  }
  // A narrow window's picture scrolls, at the smallest scale it is readable at.
  for (const id of ['trace', 'source', 'stack', ...(wide ? ['figure'] : []), 'caption', 'legend']) {
    if (byId(id).scrollWidth > byId(id).clientWidth + 1) wrong.push(`#${id} scrolls sideways`);
  }
  if (!inView(current, trace)) wrong.push('the current line out of view');
  if (!inView(caption, document.body) || caption.scrollHeight > caption.clientHeight + 1) {
    wrong.push('the caption not whole');
  }
  const focus = current.dataset.focus ? byId(`p${current.dataset.focus.split(' ')[0]}`) : null;
  if (focus && !inView(box(focus), figure)) wrong.push('the piece it is about out of view');
  // The map's pieces that the caption names, wholly in the map's view, the
  // placed entry of each, wherever the map is shown. Where they span more
  // than the map's view, which may be only where the map's pane is at its
  // most or the picture fills its own pane, the first it names.
  const map = byId('map');
  const heap = byId('heap');
  const pictureFills = figure.clientHeight - byId('picture').getBoundingClientRect().height <= 2;
  if (map.offsetParent) {
    const named = [];
    for (const first of (current.dataset.map ?? '').split(' ').filter(Boolean)) {
      const entry = map.querySelector(`.strip [data-first="${first}"]`);
      if (!entry || getComputedStyle(entry).display === 'none') wrong.push(`map entry of piece ${first} not drawn`);
      else named.push(entry);
    }
    const boxes = named.map((entry) => entry.getBoundingClientRect());
    const span = Math.max(...boxes.map((r) => r.bottom)) - Math.min(...boxes.map((r) => r.top));
    const spanFits = span <= map.clientHeight;
    if (!spanFits && !pictureFills && heap.getBoundingClientRect().height < 0.45 * innerHeight - 2) {
      wrong.push("the map's pane too low for the pieces the caption names, with room to spare above it");
    }
    for (const entry of spanFits ? named : named.slice(0, 1)) {
      if (!inView(entry, map)) wrong.push(`${entry.dataset.role}, which the caption names, out of the map's view`);
    }
  }
  // The map takes room from the picture only for the pieces the caption
  // names; a wide window shows the picture whole even so, a failed run's
  // open end too: every page walked wide is whole at a readable size.
  const roomForMap = parseFloat(getComputedStyle(heap).getPropertyValue('--map-room')) > 0;
  if (roomForMap && !current.dataset.map) wrong.push('the map took room at a step whose caption names none of it');
  if (wide) {
    const pieces = [...document.querySelectorAll('#picture svg .piece, #picture svg .open-end')];
    const outside = pieces.filter((p) => !inView(box(p), figure));
    if (!pieces.length || outside.length) {
      wrong.push(`${outside.length} of ${pieces.length} pieces out of view: ${outside.map((p) => p.dataset.role ?? 'the open end')}`);
    }
    if (figure.scrollHeight > figure.clientHeight + 1) wrong.push("the picture's pane scrolls");
    const band = document.querySelector('#picture svg.band');
    const scale = band.getBoundingClientRect().width / band.viewBox.baseVal.width;
    const size = parseFloat(getComputedStyle(document.querySelector('#picture text')).fontSize) * scale;
    if (size < 10) wrong.push(`text ${size.toFixed(2)} px tall`);
    if (!statementInView()) wrong.push('the statement not whole');
    if (!frameInView()) wrong.push('the innermost frame out of view');
  } else {
    // The lines printing the same address: in view, or linked from the caption.
    const labels = items.map((li) => li.id.slice(1)); // each step's place, as its id carries it
    for (const li of document.querySelectorAll('#trace li.origin, #trace li.match')) {
      const name = labels[items.indexOf(li)];
      if (!inView(li, trace) && !caption.querySelector(`a[href="#${name}"]`)) wrong.push(`line ${name} not reached`);
    }
    if (!switching) return wrong;
    // The program a key away, and back.
    key('p');
    if (!statementInView()) wrong.push('the statement not whole');
    if (!frameInView()) wrong.push('the innermost frame out of view');
    if (current.offsetParent || !source.offsetParent) wrong.push('p did not show the program alone');
    key('r');
    if (!inView(current, trace) || (focus && !inView(box(focus), figure))) wrong.push('r did not show the run again');
  }
  return wrong;
}

// In the page: whether the picture's scale, its pane, the map's pane and
// the one block's settle, at the window's size as it is and then at each
// step in turn, within two frames, and then stay as they are for `still`
// frames more (30 once resized). Gives what did not settle.
export async function settling(still) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
  const byId = (id) => document.getElementById(id);
  const read = () => [byId('scale').textContent, getComputedStyle(byId('heap')).getPropertyValue('--map-room'),
    ...['figure', 'heap', 'map', 'one-block'].map((id) => {
      const box = byId(id).getBoundingClientRect();
      return `${id} ${box.width} x ${box.height}`;
    })].join(', ');
  const unsettled = [];
  const watch = async (where, count) => {
    await frame();
    await frame();
    const settled = read();
    for (let k = 0; k < count; ++k) {
      await frame();
      const now = read();
      if (now !== settled) {
        unsettled.push(`${where}: ${settled}; ${k + 1} frames later ${now}`);
        return;
      }
    }
  };
  await watch('resized', 30);
  for (const item of document.querySelectorAll('#trace li')) {
    item.click();
    await watch(`at step ${item.id.slice(1)}`, still);
  }
  // Zoomed in by the learner, then fitted again.
  for (const id of ['zoom-in', 'fit']) {
    byId(id).click();
    await watch(`after #${id}`, 30);
  }
  return unsettled;
}

// The call stack as drawn, innermost first, the statements marked as where
// the program is, and the code marked as running.
export function readStack() {
  // The running code as the lecture view's box and the step's printed frame
  // copy it, and any text of theirs outside a frame's place, its running
  // code and the rest of its lines.
  const copied = (box) => {
    if (!box) return null;
    const code = box.matches('pre') ? box : box.querySelector('pre');
    const texts = code ? document.createTreeWalker(code, NodeFilter.SHOW_TEXT) : null;
    const unmarked = [];
    for (let node = texts?.nextNode(); node; node = texts.nextNode()) {
      if (node.textContent.trim() && !node.parentElement.closest('.where, .running, .running-outer, .context')) {
        unmarked.push(node.textContent);
      }
    }
    return { running: [...box.querySelectorAll('.running')].map((el) => el.textContent).join('\n'),
      outer: [...box.querySelectorAll('.running-outer')].map((el) => el.textContent).sort(), unmarked };
  };
  const place = document.querySelector('#trace li.current').id.slice(1);
  return {
    copies: { "the lecture view's box": copied(document.getElementById('running')),
      'the printed frame': copied(document.querySelector(`#storyboard .frame[data-step="${place}"] .statement`)) },
    frames: [...document.querySelectorAll('#stack > li[data-file]')].map((li) => ({
      function: li.dataset.function, file: li.dataset.file, line: Number(li.dataset.line), text: li.textContent,
      values: li.querySelector('.values')?.textContent ?? '',
    })),
    located: [...document.querySelectorAll('[aria-current="location"]')].map((el) => ({
      file: el.dataset.file, line: Number(el.dataset.line),
    })),
    // The code marked as running: the innermost frame's, its lines joined,
    // and each caller's, in the source's order.
    running: [...document.querySelectorAll('#source .running')].map((el) => el.textContent).join('\n'),
    outer: [...document.querySelectorAll('#source .running-outer')].map((el) => el.textContent),
    statementLines: [...document.querySelectorAll('#source code.statement')].map((el) => Number(el.dataset.line)),
    // The whole line of each brace marked: which block it closes.
    braces: [...document.querySelectorAll('#source .running, #source .running-outer')]
      .filter((el) => el.textContent === '}').map((el) => el.closest('code').textContent.trim()),
  };
}

// The trace's list as drawn: whether the steps not printed are hidden, how
// many lines are shown, how many printed and numbered, and whether the steps
// not printed stand indented from the printed lines.
export function readTraceList() {
  const firstPrinted = document.querySelector('#trace li:not([id*="."])');
  return {
    pressed: document.getElementById('unprinted').getAttribute('aria-pressed'),
    visible: [...document.querySelectorAll('#trace li')].filter((li) => li.getClientRects().length > 0).length,
    printed: document.querySelectorAll('#trace li:not([id*="."])').length,
    numbers: document.querySelector('#trace .numbers').textContent.split('\n').filter(Boolean).length,
    indented: [...document.querySelectorAll('#trace li[id*="."]')].every((li) =>
      parseFloat(getComputedStyle(li).paddingLeft) > parseFloat(getComputedStyle(firstPrinted).paddingLeft)),
  };
}

// All that a step leaves drawn, as the page's own markup says it: the
// classes and texts of the picture, the trace, the map, the one block and
// the memory as text, the caption and the stack. A step reached
// again must leave the same as when it was first walked and checked.
export function drawnState() {
  const all = (selector, read) => [...document.querySelectorAll(selector)].map(read).join('|');
  const classes = (el) => `${[...el.classList].sort().join(' ')}:${el.getAttribute('style') ?? ''}`;
  return [
    all('#picture svg .piece', (el) => `${classes(el)}:${el.textContent}`),
    all('#trace li', classes),
    all('[aria-current]', (el) => `${el.id}${el.dataset.file ?? ''}${el.dataset.line ?? ''}:${el.getAttribute('aria-current')}`),
    all('#map li', classes),
    // A run of the one block's cells gets its layout classes when first near the view.
    all('#one-block .cell', (el) => [...el.classList].filter((name) => !['cell', 'row-start'].includes(name)).sort()
      .join(' ')),
    all('#memory [role="listitem"]', (el) => `${classes(el)}:${el.textContent}`),
    document.getElementById('caption').textContent,
    document.getElementById('stack').innerHTML,
    all('#source .running, #source .running-outer', (el) => `${el.className}:${el.textContent}`),
  ].join('\n');
}

// In the page: of `families`, the one whose text is as wide and as tall as
// the page's monospace, at a size where any two of them differ; every one
// that is, so that a font not in use, or one not told apart, shows.
export function monospaceFamilies(families) {
  const size = (family) => {
    const span = document.body.appendChild(document.createElement('span'));
    span.style.cssText = `position: absolute; white-space: pre; font: 100px ${family}`;
    span.textContent = 'row table, allocation 1: 0x5f3a';
    const { width, height } = span.getBoundingClientRect();
    span.remove();
    return `${width} x ${height}`;
  };
  const used = size('monospace');
  return { used, same: families.filter((family) => size(`"${family}"`) === used) };
}

// In the page: each text of the picture shown at this step that runs out of
// its piece's box, or over another text on its line, as the engine lays
// out the font it uses: across, by its glyphs' advances, which the boxes are
// sized for (a slanted glyph's top may lean past them, as a box's border is
// drawn); down, by the font's ascent and descent.
export function pictureTextProblems() {
  const problems = [];
  const over = 0.5;
  for (const piece of document.querySelectorAll('#picture svg .piece')) {
    // Only as laid out: a slice far out of view, or a picture not shown, is not.
    if (!piece.checkVisibility({ contentVisibilityAuto: true, visibilityProperty: true })) continue;
    const box = piece.querySelector(':scope > rect:not(.halo)').getBBox();
    const lines = new Map();
    for (const text of piece.querySelectorAll('text')) {
      const style = getComputedStyle(text);
      if (style.display === 'none') continue;
      const { y, height } = text.getBBox();
      // A phrase on two lines: its first line, then the tspan that starts the second.
      const second = text.querySelector('tspan[y]');
      const parts = second ? [[text, text.getSubStringLength(0, text.firstChild.textContent.trimEnd().length)],
        [second, second.getComputedTextLength()]] : [[text, text.getComputedTextLength()]];
      for (const [part, length] of parts) {
        const at = Number(part.getAttribute('x'));
        const left = style.textAnchor === 'end' ? at - length : style.textAnchor === 'middle' ? at - length / 2 : at;
        const line = { left, right: left + length, words: part === text && second ? text.firstChild.textContent
          : part.textContent };
        if (left < box.x - over || line.right > box.x + box.width + over) {
          problems.push(`${piece.dataset.role}: "${line.words}" runs out of its box`);
        }
        const top = part.getAttribute('y');
        if (!lines.has(top)) lines.set(top, []);
        lines.get(top).push(line);
      }
      if (y < box.y - over || y + height > box.y + box.height + over) {
        problems.push(`${piece.dataset.role}: "${text.textContent}" runs out of its box, top or bottom`);
      }
    }
    for (const texts of lines.values()) {
      texts.sort((a, b) => a.left - b.left);
      for (let k = 1; k < texts.length; ++k) {
        if (texts[k - 1].right > texts[k].left + over) {
          problems.push(`${piece.dataset.role}: "${texts[k - 1].words}" over "${texts[k].words}"`);
        }
      }
    }
  }
  return problems;
}
