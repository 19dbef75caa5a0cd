// The pages under test, and what a page shows, read off its DOM.
import { existsSync, readFileSync } from 'node:fs';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { expect } from './fixture.js';
import { expectedAfter, expectedSteps, parseTrace, provenPieces } from './trace.js';

const build = path.resolve(process.env.ARRAYS_BUILD || new URL('../../build', import.meta.url).pathname);

// Each page was written by the build's own array_layout, from the trace its own
// program printed, when that build's tests ran. The pages of the other builds
// differ from the 4 x 2 one in their trace alone, so they are stepped through
// by the keys only: the other ways to move are the same script on the same page.
export const runs = [
  { name: '4x2', preset: 'default', test: 'layout.4x2', every: true },
  { name: '1x2', preset: 'default', test: 'layout.1x2', every: true },
  { name: '4x0', preset: 'default', test: 'layout.4x0', every: true },
  { name: '0x2', preset: 'default', test: 'layout.0x2', every: true },
  { name: 'failed allocation', preset: 'default', test: 'layout.allocation_7_fails', every: true },
  { name: 'first row fails', preset: 'default', test: 'layout.allocation_3_fails', every: true },
  { name: '32-bit', preset: 'linux32', test: 'layout.4x2', every: false },
  { name: 'CRLF', preset: 'windows32', test: 'layout.4x2', every: false },
];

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
  // Whether an element's line of text lies within its borders.
  const lineFits = (el) => {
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
    const texts = [...el.querySelectorAll('text')].filter((t) => getComputedStyle(t).display !== 'none')
      .map((t) => t.textContent);
    if (el.classList.contains('focus')) focus.push(name);
    if (el.classList.contains('this')) self.push(name);
    if (getComputedStyle(el).visibility !== 'visible') continue;
    pieces[name] = { marks: markNames.filter((m) => el.classList.contains(m)), texts };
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
    pieces,
    focus,
    self,
    // The heap by address as drawn: its pieces and gaps in sight, in order.
    map: [...document.querySelectorAll('#map .strip > li')].filter((el) => getComputedStyle(el).display !== 'none')
      .map((el) => ({ gap: el.hasAttribute('data-gap'), kind: el.dataset.gap, role: el.dataset.role,
        start: el.dataset.start, bytes: el.dataset.bytes, fits: lineFits(el) })),
    // The pieces allocated but not printed yet, as listed apart from the map.
    pending: [...document.querySelectorAll('#map .pending > li')].filter((el) => getComputedStyle(el).display !== 'none')
      .map((el) => ({ role: el.dataset.role, maybe: el.querySelector('.maybe') &&
        getComputedStyle(el.querySelector('.maybe')).display !== 'none' && el.querySelector('.maybe').textContent })),
    // The same elements as one block: each cell written, given back or the step's.
    oneBlock: [...document.querySelectorAll('#one-block li')]
      .filter((el) => ['written', 'released', 'reclaimed', 'focus'].some((name) => el.classList.contains(name)))
      .map((el) => `${el.textContent} ${[...el.classList].filter((name) => !['cell', 'row-start'].includes(name))
        .join(' ')}`),
    // As drawn: the table's head beside the heads of the rows released.
    tableHeadFill: headFill(document.querySelector('svg .piece.table')),
    releasedRowHeadFills: [...document.querySelectorAll('svg .piece.row.released:not(.uncertain)')].map(headFill),
  };
}

export const snapshot = (tab) => tab.evaluate(readPage);

// The one block's cells as laid out: how many stand on each line, top to
// bottom, whether each stands after the one before, and whether the step's
// cell is there and lies in the pane.
export function blockLines() {
  const pane = document.getElementById('one-block');
  const cells = [...pane.querySelectorAll('li')];
  const counts = [];
  let last = null;
  let inOrder = true;
  for (const cell of cells) {
    const box = cell.getBoundingClientRect();
    if (!last || box.top > last.top + 1) counts.push(0);
    else if (box.top < last.top - 1 || box.left <= last.left) inOrder = false;
    counts[counts.length - 1] += 1;
    last = box;
  }
  const view = pane.getBoundingClientRect();
  const focus = pane.querySelector('li.focus')?.getBoundingClientRect();
  return { counts, inOrder, focusInView: Boolean(focus) && focus.top >= view.top && focus.bottom <= view.bottom &&
    focus.left >= view.left && focus.right <= view.right };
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
  const shown = [...trace.querySelectorAll('li')].filter((li) => !(hiding && li.classList.contains('unprinted')));
  const current = trace.querySelector('li.current');
  let k = shown.indexOf(current);
  while (k > 0 && shown[k].classList.contains('unprinted')) --k;
  while (shown[k].classList.contains('unprinted')) ++k;
  const text = trace.querySelector('.numbers').firstChild;
  const rows = text.data.split('\n');
  const start = rows.slice(0, k).reduce((sum, row) => sum + row.length + 1, 0);
  const range = document.createRange();
  range.setStart(text, start);
  range.setEnd(text, start + rows[k].length);
  // The widest of the range's boxes: WebKitGTK adds an empty one at the end of the row before.
  const number = [...range.getClientRects()].reduce((a, b) => (b.width > a.width ? b : a));
  const [line, here, pane] = [shown[k], current, trace].map((el) => el.getBoundingClientRect());
  const top = pane.top + trace.clientTop;
  return { number: rows[k], inView: here.top >= top - 1 && here.bottom <= top + trace.clientHeight + 1,
    offset: (number.top + number.bottom) / 2 - (line.top + line.bottom) / 2 };
}

// One comparison a step: what the page shows against what the trace says the
// program has done by then.
export function checkAgainstTrace(seen, lines, n, run = expectedSteps(lines)) {
  const want = expectedAfter(lines, n, run);
  const order = ['allocated', 'shown', 'written', 'read', 'destroying', 'released', 'ended', 'dangling', 'uncertain',
    'reclaimed', 'set'];
  const wantPieces = {};
  for (const [name, { marks, texts }] of want.pieces) {
    wantPieces[name] = { marks: order.filter((m) => marks.has(m)), texts: texts ?? seen.pieces[name]?.texts };
  }
  const where = `at step ${want.label}`;
  expect({ line: seen.line, currents: seen.currents, step: seen.stepAttribute, pieces: seen.pieces }, where)
    .toEqual({ line: n, currents: 1, step: n, pieces: wantPieces });
  expect(seen.focus.sort(), `the pieces step ${want.label} is about`).toEqual([...want.focus].sort());
  expect(seen.self, `what this points to at step ${want.label}`).toEqual(want.self);
  expect(seen.origins, `the lines that first printed what step ${want.label} prints`).toEqual(want.origins);
  expect(seen.matches, `the lines printing it again, at step ${want.label}`).toEqual(want.matches);
  expect(seen.caption.length, `the caption at step ${want.label}`).toBeGreaterThan(20);
  const [printed, unprinted] = want.label.split('.');
  expect(seen.place, `the caption's start at step ${want.label}`).toBe(unprinted === undefined
    ? `Line ${printed} of ${lines.length}: `
    : `Step ${want.label}, not printed, ${printed === '0' ? 'before line 1' : `after line ${printed}`} of ${lines.length}: `);
  checkMap(seen.map, lines, want.label);
  checkOneBlock(seen.oneBlock, want, run);
  // Where the trace cannot tell whether a piece was allocated, its entry says so in words.
  for (const [name, { marks }] of want.pieces) {
    if (!marks.has('uncertain')) continue;
    expect(seen.pending.find((entry) => entry.role === name)?.maybe, `${name}'s entry at step ${want.label}`)
      .toBe(', maybe allocated: the trace cannot tell');
  }
  // A table given back is drawn like the rows given back before it.
  if (want.pieces.get('table').marks.has('released')) {
    for (const fill of seen.releasedRowHeadFills) {
      expect(seen.tableHeadFill, `the table's head at step ${want.label}`).toBe(fill);
    }
  }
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
  expect(entries.filter((entry) => !entry.fits).map((entry) => entry.role ?? `gap ${entry.kind}`),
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
// failed run's trace does not say how many rows, and draws none.
function checkOneBlock(seen, want, run) {
  const cells = run.failed ? [] : [...want.pieces].filter(([name]) => name.startsWith('cell ')).flatMap(([name, { marks }]) => {
    const [i, j] = name.slice('cell ['.length, -1).split('][').map(Number);
    const state = ['released', 'reclaimed'].find((mark) => marks.has(mark)) ?? (marks.has('written') ? 'written' : null);
    const names = [state, want.focus.includes(name) ? 'focus' : null].filter(Boolean);
    return names.length ? [`[${i}][${j}] +${(i * run.columns + j) * 4} ${names.join(' ')}`] : [];
  });
  expect([...seen].sort(), `the one block's cells at step ${want.label}`).toEqual(cells.sort());
}

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
