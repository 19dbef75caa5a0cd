// Each page of a real run walked once in each engine: every step, printed or
// not, reached in turn by each way the page moves (a key, its #N or #N.k, a
// button, a click on its line), forward, past the end, back, by Home and End,
// and with the steps not printed hidden. The first time the walk reaches a
// step it reads, in one go, all the page shows, and checks it against the
// trace (the picture, the heap by address, the one block, the caption),
// against gdb's record of the run (the statement and the stack), as text for
// a screen reader, and for the contrast of every text; a step reached again
// must leave drawn what it did then. Every visit checks the layout at the
// walk's window size, and the first also the switch to the program and
// back. Real keys and clicks then move the page as a learner's would, on the
// pages of four runs whose shapes differ: one script moves every page, and
// this is the slow part of a walk.
import { expect, test } from './fixture.js';
import { checkAgainstTrace, checkMarkStyles, drawnState, expectNoProblems, files, framesDrawn, gdbFiles, layoutProblems,
  readMarkStyles, readMemory, readPage, readStack, readTraceList, sizes, snapshot, textContrast, twoFrames }
  from './pages.js';
import { expectedAfter, expectedSteps } from './trace.js';

const gdbRecords = (name) => ({ preset: 'default', test: `gdb.${name}`, gdb: true });
const layoutPage = (name, preset = 'default') => ({ preset, test: `layout.${name}`, gdb: false });

// The window sizes, and each walk's size in Chromium, Firefox and WebKitGTK:
// every engine is walked at all four sizes, and every page at each size it is
// laid out for in at least one engine.
const [phone, small, laptop, desktop] = sizes;
const walks = [
  { name: '4x2', ...gdbRecords('4x2'), sizes: [laptop, phone, small], learner: true },
  { name: '3x5', ...gdbRecords('3x5'), sizes: [desktop, laptop, desktop] },
  { name: '6x8', ...layoutPage('6x8'), sizes: [desktop, desktop, desktop] },
  { name: '1x2', ...gdbRecords('1x2'), sizes: [phone, small, laptop] },
  { name: '4x0', ...gdbRecords('4x0'), sizes: [laptop, laptop, laptop], learner: true },
  { name: '0x2', ...gdbRecords('0x2'), sizes: [laptop, laptop, laptop], learner: true },
  { name: 'first row fails', ...gdbRecords('4x2.allocation_3_fails'), sizes: [laptop, laptop, laptop] },
  { name: 'row 1 fails', ...gdbRecords('4x2.allocation_4_fails'), sizes: [laptop, laptop, laptop] },
  { name: "row 1's block fails", ...gdbRecords('4x2.allocation_5_fails'), sizes: [laptop, laptop, laptop] },
  { name: 'row 2 fails', ...gdbRecords('4x2.allocation_7_fails'), sizes: [small, desktop, phone], learner: true },
  { name: 'the last block fails, given 4 2', ...gdbRecords('given_4x2.allocation_9_fails'), sizes: [laptop, laptop, laptop] },
  { name: "3x2, row 2's block fails", ...gdbRecords('3x2.allocation_6_fails'), sizes: [laptop, laptop, laptop] },
  // 4 x 2 runs too: a heap handed out downwards, whose map goes in address
  // order; and the 32-bit and Windows builds' pages.
  { name: 'descending', ...layoutPage('descending'), sizes: [laptop, laptop, desktop] },
  { name: '32-bit', ...layoutPage('4x2', 'linux32'), sizes: [desktop, laptop, laptop] },
  { name: 'CRLF', ...layoutPage('4x2', 'windows32'), sizes: [laptop, desktop, laptop] },
];
const engineIndex = { chromium: 0, firefox: 1, webkitgtk: 2 };

// The moves of a walk, each with the step it must lead to; `hidden` while
// the steps not printed are hidden.
function movesOf(expected) {
  const total = expected.steps.length;
  const hash = (n) => ({ hash: `#${expected.steps[n - 1].label}` });
  const moves = [];
  const to = (n, move) => moves.push({ ...move, n });
  const forward = [() => ({ key: 'ArrowRight' }), hash, () => ({ click: '#next' }), (n) => ({ line: n })];
  for (let n = 2; n <= total; ++n) to(n, forward[n % 4](n));
  to(total, { key: 'ArrowRight' }); // past the end: stays
  const back = [() => ({ key: 'ArrowLeft' }), () => ({ click: '#back' }), hash, (n) => ({ line: n })];
  for (let n = total - 1; n >= 1; --n) to(n, back[n % 4](n));
  to(total, { key: 'End' });
  to(1, { key: 'Home' });
  // Hidden while at a step not printed: the page goes to the line it follows;
  // → and ← then step through the printed lines only.
  const printedSteps = expected.steps.flatMap((s, k) => (s.printed ? [k + 1] : []));
  const unprintedAt = expected.steps.findIndex((s) => !s.printed && s.label !== '0.1') + 1;
  if (unprintedAt > 0) {
    to(unprintedAt, hash(unprintedAt));
    to(printedSteps.filter((n) => n < unprintedAt).pop(), { click: '#unprinted', hidden: true });
    to(printedSteps[0], { key: 'Home', hidden: true });
    for (const n of printedSteps.slice(1)) to(n, { key: 'ArrowRight', hidden: true });
    const last = printedSteps.length > 1 ? printedSteps.at(-2) : printedSteps[0];
    if (printedSteps.length > 1) to(last, { key: 'ArrowLeft', hidden: true });
    to(last, { click: '#unprinted' });
    to(Math.min(last + 1, total), { key: 'ArrowRight' });
  }
  return moves;
}

// In the page: makes each move in turn, as the page's own handlers take it,
// and reads the step it leads to (a move of none of these kinds reads the
// step the page opened at). A narrow window's caption may resize the
// picture's pane, which refits it at the next frame.
async function walkInPage(moves, readers, wide) {
  const records = [];
  for (const move of moves) {
    if (move.key) {
      (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key: move.key,
        bubbles: true, cancelable: true }));
    } else if (move.hash) {
      // The address the page wrote may be the one asked for: only a change is a navigation.
      if (location.hash === move.hash) history.replaceState(null, '', location.pathname + location.search);
      const changed = new Promise((resolve) => {
        addEventListener('hashchange', resolve, { once: true });
      });
      location.hash = move.hash;
      await changed;
    } else if (move.click) {
      document.querySelector(move.click).click();
    } else if (move.line) {
      document.querySelectorAll('#trace li')[move.line - 1].click();
    }
    if (!wide) await readers.twoFrames();
    const record = { drawn: readers.drawnState(), trace: readers.readTraceList(), hash: location.hash };
    if (move.first) {
      Object.assign(record, { page: readers.readPage(), memory: readers.readMemory(), contrast: readers.textContrast(),
        stack: readers.readStack(), marks: readers.readMarkStyles() });
    }
    // In a narrow window, the program a key away and back is checked on a
    // step's first visit: each switch lays the whole page out twice.
    record.layout = readers.layoutProblems(wide, move.first);
    records.push(record);
  }
  return records;
}

const readerSources = `{ readPage: ${readPage}, readMemory: ${readMemory}, textContrast: ${textContrast},
  readStack: ${readStack}, readTraceList: ${readTraceList}, layoutProblems: ${layoutProblems},
  drawnState: ${drawnState}, twoFrames: ${twoFrames}, readMarkStyles: ${readMarkStyles} }`;

// Walks the moves in parts, so that no answer from the page grows large;
// a step is read whole on its first visit only.
async function walk(tab, moves, wide) {
  const records = [];
  const visited = new Set();
  for (let k = 0; k < moves.length; k += 40) {
    const part = moves.slice(k, k + 40).map(({ n, hidden, ...move }) => {
      const first = !visited.has(n);
      visited.add(n);
      return { ...move, first };
    });
    records.push(...await tab.run(`(${walkInPage})(${JSON.stringify(part)}, ${readerSources}, ${wide})`));
  }
  return records;
}

// What a screen reader reaches beside the picture, in the words the page
// uses, in the legend's order: the marks that no text of the piece says.
const says = [['written', 'written by main'], ['read', 'read back by main'], ['destroying', 'being destroyed'],
  ['released', 'given back with delete'], ['reclaimed', 'taken back by the operating system']];
// The words of a fact, which a sentence says once at most.
const facts = ['printed', 'written', 'read', 'destroyed', 'given back', 'lifetime', 'constructed', 'dangling',
  'allocated', 'taken back', 'this'];

// Each piece shown reads as one sentence: its texts, each whole however
// many lines the picture draws it on, where it lives, and what its marks
// mean, each fact once.
function checkMemory(seen, drawn, lines, n, run) {
  const want = expectedAfter(lines, n, run);
  expect(seen.named, 'the memory list has a name').toBeTruthy();
  expect(seen.count, 'an item for every piece').toBe(seen.pieces);
  const expected = [...want.pieces].map(([piece, { marks, texts }]) => [
    ...(texts ?? drawn.pieces[piece].texts).map((t, k, all) => (piece.startsWith('cell') &&
      !marks.has('released') && k === all.length - 1 ? `value ${t}` : t)),
    ...({ array: ["in main's stack frame"], ending: [] }[piece] ?? ['on the heap']),
    ...says.flatMap(([mark, words]) => (marks.has(mark) ? [words] : [])),
    ...(want.focus.includes(piece) ? ['what the current step is about'] : []),
    ...(want.self.includes(piece) ? ['this points here'] : []),
  ].join(', '));
  expect([...seen.sentences].sort(), `the memory as text at step ${want.label}`).toEqual(expected.sort());
  for (const sentence of seen.sentences) {
    expect(facts.filter((fact) => sentence.split(fact).length > 2), `said twice at step ${want.label}: "${sentence}"`)
      .toEqual([]);
  }
}

// The statement and the stack at every step against what gdb saw as the
// program printed that line, called the allocator, wrote an element or
// stored a row object's address. A step that happens only when the block's
// allocation was the one that failed has gdb's record only when it was.
// What the trace cannot tell, and only that, may read "not in the trace":
// how many rows main asked for, in a failed run, and the row length, where
// no element and no finished row of none was printed.
function checkAgainstGdb(stacks, steps, records, run) {
  const unknown = new Set([...(run.failed ? ['n'] : []),
    ...(run.columns === 0 && (run.rows === 0 || run.failed) ? ['m'] : [])]);
  const events = records.values();
  let blockFailed = null;
  stacks.forEach((seen, k) => {
    const step = steps[k];
    const skipped = step.case === 'if-block-failed' && blockFailed === false;
    if (!step.printed && !step.statement && (!step.call || skipped)) return;
    const record = events.next().value;
    expect(record, `gdb's record of step ${k + 1}`).toBeTruthy();
    if (step.case === 'may-fail') blockFailed = record.address !== null;
    const { frames } = record;
    expect(seen.frames.map(({ function: f, file, line }) => ({ function: f, file, line })), `step ${k + 1}`)
      .toEqual(frames.map(({ function: f, file, line }) => ({ function: f, file, line })));
    expect(seen.located, `the statement at step ${k + 1}`).toEqual([{ file: frames[0].file, line: frames[0].line }]);
    frames.forEach((frame, depth) => {
      const text = seen.frames[depth].values;
      const shown = new Map(text ? text.split(', ').map((pair) => pair.split(' = ')) : []);
      for (const [name, value] of shown) {
        const known = String(frame.values[name]) === value || (unknown.has(name) && value === 'not in the trace');
        expect(known, `step ${k + 1}, ${frame.function}: ${name} = ${frame.values[name]} in "${text}"`).toBe(true);
      }
      expect([...shown.keys()].sort(), `step ${k + 1}, ${frame.function}: the values shown`)
        .toEqual(Object.keys(frame.values).sort());
    });
  });
  expect(events.next().done, 'every record of gdb is a step of the page').toBe(true);
}

// The page's own clock, driven by the test: its timers run only when told,
// so that play, pause and the address's rewriting are checked without a race.
function driveClock() {
  const timers = new Map();
  let now = 0;
  let next = 1;
  const add = (fn, ms, every) => {
    timers.set(next, { fn, at: now + (ms || 0), every });
    return next++;
  };
  window.setTimeout = (fn, ms) => add(fn, ms, null);
  window.setInterval = (fn, ms) => add(fn, ms, ms);
  window.clearTimeout = (id) => timers.delete(id);
  window.clearInterval = window.clearTimeout;
  // Runs every timer due within ms, in the order they fall due.
  window.advanceClock = (ms) => {
    const end = now + ms;
    for (;;) {
      const [id, due] = [...timers].reduce((a, b) => (!a || b[1].at < a[1].at ? b : a), null) ?? [];
      if (!due || due.at > end) break;
      now = due.at;
      if (due.every) due.at += due.every;
      else timers.delete(id);
      due.fn();
    }
    now = end;
  };
}

// A trace line's selector: the trace comes in parts of 128 lines.
const lineSelector = (n) => `#trace ol:nth-of-type(${Math.floor((n - 1) / 128) + 1}) > li:nth-child(${(n - 1) % 128 + 1})`;

// Real keys, clicks and addresses, as the driver gives them, reach the steps
// the walk checked; play and pause, and the address written once the learner
// stays on a step, on the page's clock as the test drives it.
async function learnerMoves(tab, { lines, url, expected }) {
  const total = expected.steps.length;
  const label = (n) => expected.steps[n - 1].label;
  // In a narrow window the panes scroll again at the frame after a move: the
  // page is read, and the next move aimed, once it is drawn.
  const line = async () => {
    await framesDrawn(tab);
    return (await snapshot(tab)).line;
  };
  const at = async (n) => {
    await framesDrawn(tab);
    const seen = await snapshot(tab);
    checkAgainstTrace(seen, lines, n, expected);
    return seen;
  };
  const playText = () => tab.evaluate(() => document.getElementById('play').textContent);

  // Opened at a step: the first, the first not printed after a line, and the last.
  const unprintedAt = expected.steps.findIndex((s) => !s.printed && s.label !== '0.1') + 1;
  for (const n of [1, unprintedAt, total].filter((k) => k > 0)) {
    await tab.goto(`${url}#${label(n)}`);
    await expect.poll(line).toBe(n);
    await at(n);
  }
  // Reloaded, at the step its address names.
  const lineOne = expected.steps.findIndex((s) => s.label === '1') + 1;
  await tab.evaluate(() => {
    location.hash = '#1';
  });
  await expect.poll(line).toBe(lineOne);
  await tab.reload();
  await expect.poll(line).toBe(lineOne);
  await at(lineOne);
  // Past the last printed line: that line, and its address at once.
  await tab.goto(`${url}#${lines.length + 5}`);
  const lastLine = expected.steps.findIndex((s) => s.label === String(lines.length)) + 1;
  await expect.poll(line).toBe(lastLine);
  expect((await at(lastLine)).hash).toBe(`#${lines.length}`);
  // Past the last step not printed after a line: that line.
  await tab.goto(`${url}#1.99`);
  await expect.poll(line).toBe(lineOne);
  expect((await at(lineOne)).hash).toBe('#1');

  await tab.goto(url);
  for (const [key, n] of [['End', total], ['ArrowRight', total], ['ArrowLeft', total - 1], ['Home', 1],
    ['ArrowRight', Math.min(2, total)]]) {
    await tab.press(key);
    expect(await line(), `after ${key}`).toBe(n);
  }
  for (const [button, n] of [['#last', total], ['#first', 1], ['#next', Math.min(2, total)], ['#back', 1]]) {
    await tab.click(button);
    expect(await line(), `after a click on ${button}`).toBe(n);
  }
  await tab.click(lineSelector(total));
  await at(total);
  // The address follows once the learner stays on the step.
  await expect.poll(async () => (await snapshot(tab)).hash).toBe(`#${label(total)}`);

  // From here on the page's timers run only as the test advances its clock.
  await tab.evaluate(driveClock);
  // The address is never rewritten over one the learner went to meanwhile:
  // sent to another step, whose hashchange comes only once the address is
  // due, the order a browser may run the two in.
  await tab.evaluate((target) => {
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true }));
    history.pushState(null, '', target);
    window.advanceClock(1000);
    window.dispatchEvent(new HashChangeEvent('hashchange'));
  }, `#${label(2)}`);
  expect(await line(), 'the step the address went to').toBe(2);
  expect((await snapshot(tab)).hash).toBe(`#${label(2)}`);

  // Play from the end starts again from the first step, runs on a step each
  // tick, and pause stops it.
  const advance = (ms) => tab.evaluate((k) => window.advanceClock(k), ms);
  await tab.click('#last');
  await tab.click('#play');
  expect(await playText()).toBe('pause');
  expect(await line(), 'play from the end').toBe(1);
  await advance(700);
  expect(await line(), 'a tick of play').toBe(Math.min(2, total));
  await tab.click('#play');
  expect(await playText()).toBe('play');
  const paused = await line();
  await advance(10_000);
  expect(await line(), 'paused').toBe(paused);
  // Space toggles play, even with a button focused.
  await tab.press('Home');
  await tab.press(' ');
  expect(await playText()).toBe('pause');
  await advance(700);
  expect(await line(), 'a tick of play started by Space').toBe(Math.min(2, total));
  await tab.press(' ');
  expect(await playText()).toBe('play');
  // Played from two steps before the end, it stops there by itself.
  await tab.click(lineSelector(Math.max(total - 2, 1)));
  await tab.click('#play');
  await advance(10_000);
  expect(await line(), 'played to the end').toBe(total);
  expect(await playText()).toBe('play');
}

for (const run of walks) {
  test(`${run.name}: every step, walked once, matches the trace${run.gdb ? ' and gdb' : ''}${
    run.learner ? '; then moved as a learner would' : ''}`, async ({ tab, engine },
    testInfo) => {
    const [width, height] = run.sizes[engineIndex[engine]];
    const wide = width >= 1100;
    const { lines, url } = files(run);
    const expected = expectedSteps(lines);
    const total = expected.steps.length;
    const label = (n) => expected.steps[n - 1].label;
    await tab.resize(width, height);
    // Every step a printed frame, as the teacher may choose.
    await tab.goto(`${url}?frames=${expected.steps.map((step) => step.label).join(',')}`);
    const moves = [{ n: 1 }, ...movesOf(expected)];
    const records = await walk(tab, moves, wide);
    // Each step is read whole the first time the walk reaches it, and
    // checked; reached again, it must leave drawn what it did then.
    let checked = 0;
    const first = new Map();
    records.forEach((record, k) => {
      const { n, hidden, ...move } = moves[k];
      const how = Object.entries(move).map(([kind, value]) => `${kind} ${value}`).join('') || 'as opened';
      const where = `at step ${label(n)}, move ${k} (${how}), ${width} x ${height}`;
      if (record.page) {
        first.set(n, record);
        checkAgainstTrace(record.page, lines, n, expected);
        checkMemory(record.memory, record.page, lines, n, expected);
        checkMarkStyles(record.marks, label(n));
        expect(record.contrast.found, `texts under 4.5:1 at step ${label(n)}`).toEqual([]);
        checked += record.contrast.checked;
      } else {
        expect(record.drawn, `what is drawn ${where}, against the step as first walked`).toBe(first.get(n).drawn);
      }
      expect(record.layout, `out of place ${where}`).toEqual([]);
      expect(record.trace, `the trace's list ${where}`).toEqual({ pressed: hidden ? 'true' : 'false',
        visible: hidden ? lines.length : total, printed: lines.length, numbers: lines.length, indented: true });
      if (move.hash) expect(record.hash, `the address ${where}`).toBe(move.hash);
    });
    expect(first.size, 'steps read whole').toBe(total);
    // Every step shows at least a's texts.
    expect(checked, 'texts checked for contrast').toBeGreaterThan(3 * total);
    // The first pass went forward through every step: gdb's record is in that order.
    const stacks = [...first.keys()].sort((a, b) => a - b).map((n) => first.get(n).stack);
    stacks.forEach((seen, k) => {
      const [running = '', ...outer] = expected.steps[k].code;
      expect({ running: seen.running, outer: [...seen.outer].sort() }, `the code running at step ${label(k + 1)}`)
        .toEqual({ running, outer: outer.sort() });
      // The lecture view's box and the printed frame copy it, and mark the
      // rest of its lines apart.
      for (const [where, copy] of Object.entries(seen.copies)) {
        expect(copy, `the code running at step ${label(k + 1)} in ${where}`)
          .toEqual({ running: seen.running, outer: [...seen.outer].sort(), unmarked: [] });
      }
      // Its lines, and only they, are the statement's.
      const count = running ? running.split('\n').length : 0;
      expect(seen.statementLines.length, `the statement's lines at step ${label(k + 1)}`).toBe(count);
      // A brace is the try block's, which leaving destroys a: never the
      // catch beside it.
      expect(seen.braces, `the brace marked at step ${label(k + 1)}`)
        .toEqual(expected.steps[k].code.includes('}') ? ['} catch (const std::bad_alloc&) {'] : []);
    });
    const steps = await tab.evaluate(() => [...document.querySelectorAll('#trace li')].map((li) => ({
      place: li.id.slice(1), printed: !li.id.includes('.'), call: li.dataset.call || null, case: li.dataset.case || null,
      statement: li.dataset.statement || null, blockWords: li.dataset.blockWords ?? null })));
    // The one block's words at each step: those of the last step up to it that has them.
    let words = '';
    steps.forEach((step, k) => {
      words = step.blockWords ?? words;
      expect(first.get(k + 1).marks.blockWords, `the one block's words at step ${label(k + 1)}`).toBe(words);
    });
    expect(steps.map((step) => step.place), "each step's place, as its id carries it")
      .toEqual(expected.steps.map((step) => step.label));
    // The steps that store a value say which store it is.
    const stores = { 'a[i][j] = 1;': 'write', 'rows[r] = new Array1D(m);': 'store' };
    expect(steps.map((step) => step.statement), 'the write and store steps')
      .toEqual(expected.steps.map((step) => stores[step.code[0]] ?? null));
    if (run.gdb) checkAgainstGdb(stacks, steps, gdbFiles(run.test.slice('gdb.'.length)).records, expected);
    if (run.learner) await learnerMoves(tab, { lines, url, expected });
    await expectNoProblems(tab, testInfo);
  });
}
