// The heap by address, at every step of the real pages: each piece placed
// once its address is printed and not before, at the trace's address, in
// address order, with the sizes the trace proves and the gaps between them.
import { expect, test } from './fixture.js';
import { files, pageOf, runs } from './pages.js';
import { expectedSteps, printed } from './trace.js';

// What the trace proves of each piece: its address, the step it is printed
// at, and its size in bytes, or null where the build's pointer width is not
// proven (every address under 2^32) or the row count is not in the trace.
function provenPieces(lines) {
  const hex = (text) => BigInt('0x' + text);
  const rowLines = lines.filter((line, k) => k > 0 && line.startsWith('[2] '));
  let columns = 0;
  while (columns + 1 < lines.length && lines[columns + 1].startsWith('[1] ')) ++columns;
  const failed = !lines.includes('Array2') && !lines.includes('Out of index range');
  const wide = lines.flatMap(printed).some((address) => hex(address) > 0xffffffffn);
  const pointer = wide ? 8n : null;
  const pieces = [{ role: 'table', start: printed(lines[0])[0],
    bytes: pointer && !failed ? pointer * BigInt(rowLines.length) : null }];
  rowLines.forEach((line, r) => {
    const first = 1 + r * (columns + 1);
    pieces.push({ role: `row ${r}`, start: printed(line)[0], bytes: pointer && 2n * pointer });
    if (columns) pieces.push({ role: `block ${r}`, start: printed(lines[first])[0], bytes: 4n * BigInt(columns) });
  });
  // The first printed line that holds each address.
  for (const piece of pieces) piece.line = lines.findIndex((line) => printed(line).includes(piece.start)) + 1;
  return pieces;
}

// In the page: steps from the first to the last, and gives at each step the
// map's entries and gaps in sight, in their order.
function mapSteps() {
  const key = () => document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
  const shown = (el) => getComputedStyle(el).display !== 'none';
  const total = document.querySelectorAll('#trace li').length;
  document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Home', bubbles: true }));
  const seen = [];
  for (let n = 1; n <= total; ++n) {
    if (n > 1) key();
    seen.push([...document.querySelectorAll('#map .strip > li')].filter(shown).map((el) => ({
      gap: el.hasAttribute('data-gap'),
      kind: el.dataset.gap,
      role: el.dataset.role,
      start: el.dataset.start,
      bytes: el.dataset.bytes,
    })));
  }
  return seen;
}

const mapRuns = [...runs, { name: '3x5', preset: 'default', test: 'layout.3x5' },
  { name: 'descending', preset: 'default', test: 'layout.descending' }];
for (const run of mapRuns) {
  test(`${run.name}: the map holds every piece printed so far, at its address, with the gaps between`,
    async ({ tab }) => {
      const { lines, url } = files(run);
      const steps = expectedSteps(lines).steps;
      const pieces = provenPieces(lines);
      await tab.resize(1280, 800);
      await tab.goto(url);
      const seen = await tab.evaluate(mapSteps);
      expect(seen.length).toBe(steps.length);
      seen.forEach((entries, k) => {
        const label = steps[k].label;
        const linesShown = Number(label.split('.')[0]);
        const placed = entries.filter((entry) => !entry.gap);
        const want = pieces.filter((piece) => piece.line <= linesShown)
          .sort((a, b) => (BigInt('0x' + a.start) < BigInt('0x' + b.start) ? -1 : 1));
        expect(placed.map(({ role, start }) => `${role} at ${start}`), `the pieces placed at step ${label}`)
          .toEqual(want.map(({ role, start }) => `${role} at ${start}`));
        placed.forEach((entry, i) => {
          expect(entry.bytes, `${entry.role}'s size at step ${label}`).toBe(want[i].bytes === null ? ''
            : String(want[i].bytes));
        });
        // A piece, then a gap, then a piece, each gap the distance between.
        expect(entries.map((entry) => (entry.gap ? 'gap' : 'piece')).join(' '), `the map's order at step ${label}`)
          .toBe(placed.map(() => 'piece').join(' gap '));
        for (let i = 1; i < entries.length; i += 2) {
          const [low, gap, high] = [want[(i - 1) / 2], entries[i], want[(i + 1) / 2]];
          const from = BigInt('0x' + low.start) + (low.bytes ?? 0n);
          const distance = BigInt('0x' + high.start) - from;
          expect({ kind: gap.kind, bytes: gap.bytes }, `the gap after ${low.role} at step ${label}`).toEqual(
            { kind: low.bytes === null ? 'from-start' : distance < 0n ? 'overlap' : 'between',
              bytes: String(distance < 0n ? -distance : distance) });
        }
      });
    });
}

// The 64 x 64 map, too long for its pane: the step's piece kept in view.
test('a 64 x 64 map keeps the piece of each step in view', async ({ tab }) => {
  test.setTimeout(300_000);
  const { lines, url } = pageOf('64x64');
  const expected = expectedSteps(lines);
  await tab.resize(1280, 800);
  await tab.goto(url);
  const last = expected.steps[expected.steps.length - 1].label;
  const onHeap = (step) => /^(table|row|block|cell)/.test(step.focus[0] ?? '');
  const labels = ['1', '1.2', '2', '66', '4096.2', '4162', '8260.2', last]
    .filter((label) => onHeap(expected.steps.find((s) => s.label === label)));
  expect(labels.length).toBeGreaterThan(4);
  for (const label of labels) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    const n = expected.steps.findIndex((s) => s.label === label) + 1;
    await expect.poll(() => tab.evaluate(() => Array.prototype.indexOf.call(document.querySelectorAll('#trace li'),
      document.querySelector('#trace li.current')) + 1), { timeout: 30_000 }).toBe(n);
    // The piece the step is about first, which the picture keeps in sight too.
    const about = expected.steps[n - 1].focus[0].replace(/^cell \[(\d+)\].*/, 'block $1');
    const place = await tab.evaluate((role) => {
      const pane = document.getElementById('map');
      const focus = [...pane.querySelectorAll(`.entry.focus[data-role="${role}"]`)]
        .find((el) => getComputedStyle(el).display !== 'none');
      if (!focus) return null;
      const r = focus.getBoundingClientRect();
      const p = pane.getBoundingClientRect();
      return { role: focus.dataset.role, inView: r.top >= p.top + pane.clientTop - 1 &&
        r.bottom <= p.top + pane.clientTop + pane.clientHeight + 1 };
    }, about);
    expect(place, `a piece of step ${label} on the map`).not.toBeNull();
    expect(place.inView, `${place.role}, of step ${label}, in view`).toBe(true);
  }
});
