// From a phone to a wide screen: no sideways scroll at any width, the zoom,
// and a narrow window's views. That each step is in view as a whole, at each
// of the four sizes, is checked at every step of the walks (walk.test.js).
import { expect, test } from './fixture.js';
import { blockLineProblems, blockLines, framesDrawn, pageOf, pictureState } from './pages.js';

// No sideways scroll at any width from 320 to 2560. At 320 x 640 (1280 x
// 800 at 400 %), no pane scrolls sideways either, in each narrow view and in
// the lecture view's, at every step of a run whose row fails, whose trace
// has the widest lines: every line of the trace (at 1100 x 800 too), each
// step not printed on two lines, level with the numbers of the printed ones;
// a statement wraps; and the running code's mark stays on its text. The
// picture is left out: it is drawn at the least scale it is readable at,
// and scrolls.
test('4x2 from 320 to 2560 wide: the page never scrolls sideways; at 320, no pane of a failed run at any step', async ({ tab, engine }) => {
  const { url } = pageOf('4x2');
  await tab.goto(`${url}#22`);
  for (const width of [320, ...Array.from({ length: 23 }, (_, k) => 360 + 100 * k)]) {
    await tab.resize(width, 800);
    const seen = await tab.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    expect(seen, `scrolled sideways by at ${width} wide`).toBe(0);
  }
  // The trace's lines, every part drawn, each within the pane and its own
  // box, the printed ones level with their numbers: in the narrowest wide
  // window's column too.
  const run = pageOf('allocation_6_fails');
  const traceLines = () => tab.evaluate(() => {
    const trace = document.getElementById('trace');
    for (const part of trace.querySelectorAll('ol')) part.style.contentVisibility = 'visible';
    const pane = trace.getBoundingClientRect();
    const right = pane.left + trace.clientLeft + trace.clientWidth;
    // The numbers' text is split among a block for each part of the trace.
    const numberTops = new Map([...trace.querySelectorAll('.numbers > div')].flatMap((block) =>
      [...block.textContent.matchAll(/^(.+)\.$/gm)].map((match) => {
        const range = document.createRange();
        range.setStart(block.firstChild, match.index);
        range.setEnd(block.firstChild, match.index + match[0].length);
        return [match[1], [...range.getClientRects()].find((r) => r.width > 0)?.top];
      })));
    const problems = [...trace.querySelectorAll('li')].flatMap((li) => {
      const box = li.getBoundingClientRect();
      const range = document.createRange();
      range.selectNodeContents(li);
      const text = [...range.getClientRects()].filter((r) => r.width > 0);
      const place = li.id.slice(1);
      const found = [];
      if (text.some((r) => r.right > Math.min(right, box.right) + 0.5 ||
        r.bottom > box.bottom + 0.5)) found.push(`line ${place} runs out of its box or the pane`);
      const top = numberTops.get(place);
      if (!place.includes('.') && !(Math.abs(top - text[0].top) < 2)) found.push(`line ${place} not level with its number`);
      return found;
    });
    for (const part of trace.querySelectorAll('ol')) part.style.removeProperty('content-visibility');
    return { problems, count: trace.querySelectorAll('li').length };
  });
  // MiniBrowser's window is never as narrow as its toolbar (447 px here),
  // the phone's width in WebKitGTK's walk, which checks every step at it;
  // its window resizes slowly, and its text is set as the others' is.
  if (engine !== 'webkitgtk') {
    await tab.resize(1100, 800);
    await tab.goto(run.url);
    expect((await traceLines()).problems, 'at 1100 x 800').toEqual([]);
  }
  await tab.resize(320, 640);
  await tab.goto(run.url);
  const lines = await traceLines();
  expect(lines.problems).toEqual([]);
  if (engine === 'webkitgtk') return;
  // Every step, from the first, each view checked in turn.
  let wraps = false;
  const visited = new Set();
  for (let n = 1; n <= lines.count; ++n) {
    const seen = await tab.evaluate((move) => {
      if (move) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
      const problems = [];
      let wrapped = false;
      const panes = ['trace', 'caption', 'running', 'legend', 'source', 'stack', 'map', 'one-block'];
      const step = `step ${document.querySelector('#trace li.current').id.slice(1)}`;
      for (const lecture of [false, true]) {
        if (document.body.classList.contains('lecture') !== lecture) document.getElementById('lecture').click();
        for (const view of ['run', 'program', 'map']) {
          document.getElementById(`view-${view}`).click();
          const where = `${step}, ${lecture ? 'the lecture view, ' : ''}the ${view} view`;
          const root = document.documentElement;
          if (root.scrollWidth > root.clientWidth) problems.push(`${where}: the page scrolls sideways`);
          const shown = panes.map((id) => document.getElementById(id)).filter((pane) => pane.getClientRects().length);
          for (const pane of shown) {
            if (pane.scrollWidth > pane.clientWidth + 1) problems.push(`${where}: #${pane.id} scrolls sideways`);
          }
          // The trace is hidden here: nothing may stand empty in its place.
          const program = document.getElementById('program').getBoundingClientRect();
          if (view === 'program' && program.width < 0.9 * root.clientWidth) {
            problems.push(`${where}: the program ${program.width} px wide in a ${root.clientWidth} px window`);
          }
          // Each piece of a mark wrapped over lines lies on its line's text.
          for (const mark of document.querySelectorAll('#source .running, #running .running')) {
            if (!mark.getClientRects().length) continue;
            const text = mark.closest('.text').getBoundingClientRect();
            const pieces = [...mark.getClientRects()];
            if (pieces.some((r) => r.left < text.left - 1 || r.right > text.right + 1)) {
              problems.push(`${where}: ${mark.closest('#source, #running').id}'s running code off its text`);
            }
          }
          wrapped ||= view === 'program' && [...document.querySelectorAll('#source code.statement .text')]
            .some((t) => t.getClientRects().length && t.getBoundingClientRect().height > 1.5 * parseFloat(getComputedStyle(t).lineHeight));
        }
      }
      document.getElementById('lecture').click();
      document.getElementById('view-run').click();
      return { problems, wrapped, step };
    }, n > 1);
    expect(seen.problems).toEqual([]);
    wraps ||= seen.wrapped;
    visited.add(seen.step);
  }
  expect(visited.size, 'steps visited').toBe(lines.count);
  expect(wraps, 'a statement wraps').toBe(true);
});

test('zoom in, out and fit, by button and by key, the map with the picture; the zoom stays from step to step', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.resize(1280, 800);
  await tab.goto(`${url}#7`);
  const fitted = await tab.evaluate(pictureState);
  expect(fitted.fit).toBe('true');
  const expectScale = async (factor, fit, how) => {
    const seen = await tab.evaluate(pictureState);
    expect(seen.scale / fitted.scale, how).toBeCloseTo(factor, 1);
    // The map's text zooms with the picture's 12 px text.
    const mapText = await tab.evaluate(() => parseFloat(getComputedStyle(document.querySelector('#map .entry')).fontSize));
    expect(mapText / 12, `the map, ${how}`).toBeCloseTo(seen.scale, 2);
    expect({ fit: seen.fit, focusInView: seen.focusInView, sideways: seen.sideways }, how)
      .toEqual({ fit, focusInView: true, sideways: false });
    return seen;
  };
  await tab.click('#zoom-in');
  await expectScale(1.25, 'false', 'Zoom in');
  await tab.press('+');
  await expectScale(1.5625, 'false', '+');
  await tab.press('-');
  const zoomed = await expectScale(1.25, 'false', '-');
  await tab.press('ArrowRight');
  expect((await expectScale(1.25, 'false', 'a step later')).line).not.toBe(zoomed.line);
  await tab.press('0');
  await expectScale(1, 'true', '0');
  await tab.click('#zoom-out');
  await expectScale(0.8, 'false', 'Zoom out');
  await tab.click('#fit');
  await expectScale(1, 'true', 'Fit');
});

test('a narrow window: the keys hint folds behind its button, and the program and the map are a tap away', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.resize(390, 844);
  await tab.goto(`${url}#14`);
  const state = () => tab.evaluate(() => ({
    hint: !document.getElementById('keys').hidden,
    expanded: document.getElementById('keys-button').getAttribute('aria-expanded'),
    program: Boolean(document.getElementById('source').offsetParent),
    run: Boolean(document.getElementById('figure').offsetParent),
    map: Boolean(document.getElementById('map').offsetParent),
  }));
  const only = (view) => ({ hint: false, expanded: 'false', program: view === 'program', run: view === 'run',
    map: view === 'map' });
  expect(await state()).toEqual(only('run'));
  await tab.click('#keys-button');
  expect(await state()).toEqual({ ...only('run'), hint: true, expanded: 'true' });
  await tab.click('#keys-button');
  await tab.click('#view-program');
  expect(await state()).toEqual(only('program'));
  await tab.click('#view-map');
  expect(await state()).toEqual(only('map'));
  // The step's piece, block 0 as [0][0] is written at line 14, in sight on the map.
  expect(await tab.evaluate(() => {
    const entry = document.querySelector('#map .strip .entry.focus[data-role="block 0"]');
    const [r, p] = [entry.getBoundingClientRect(), document.getElementById('map').getBoundingClientRect()];
    return r.top >= p.top && r.bottom <= p.bottom;
  })).toBe(true);
  await tab.press('r');
  expect(await state()).toEqual(only('run'));
  await tab.press('m');
  expect(await state()).toEqual(only('map'));
  await tab.click('#view-run');
  expect(await state()).toEqual(only('run'));
  // Line 14 prints the addresses lines 2 and 4 printed first: the caption's links go there.
  await tab.click('#caption a[href="#2"]');
  await expect.poll(() => tab.evaluate(() => document.querySelector('#trace li.current').textContent))
    .toMatch(/^\[1\] /);
  expect(await tab.evaluate(() => location.hash)).toBe('#2');
});

// One picture, though drawn in slices: what lines up in the program's
// picture lines up on the screen, at every zoom and window size.
for (const [width, height] of [[1280, 800], [1920, 1080], [390, 844]]) {
  test(`4x2 at ${width} x ${height}: every slot, row object and column of cells has one left edge and width`, async ({ tab }) => {
    const { url } = pageOf('4x2');
    await tab.resize(width, height);
    // The last step of the build, every piece drawn; a narrow window shows the picture.
    await tab.goto(`${url}#13`);
    if (width < 600) await tab.press('r');
    const scales = [];
    for (const [how, buttons] of [['fitted', []], ['zoomed in', ['#zoom-in']], ['zoomed out twice', ['#zoom-out', '#zoom-out']]]) {
      for (const button of buttons) await tab.click(button);
      scales.push((await tab.evaluate(pictureState)).scale);
      expect(new Set(scales).size, `a scale of its own, ${how}`).toBe(scales.length);
      const columns = await tab.evaluate(async () => {
        await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        const edges = {};
        for (const piece of document.querySelectorAll('#picture svg .piece')) {
          const [kind, , column] = piece.dataset.role.split(' ');
          const name = kind === 'cell' ? `column ${column}` : kind === 'table' ? 'slot' : kind;
          if (!['slot', 'row', 'column'].includes(name.split(' ')[0])) continue;
          const box = piece.querySelector('rect:not(.halo)').getBoundingClientRect();
          (edges[name] ??= []).push([box.left, box.width]);
        }
        return edges;
      });
      expect(Object.keys(columns).length, `the columns drawn, ${how}`).toBeGreaterThanOrEqual(4);
      for (const [name, boxes] of Object.entries(columns)) {
        const spread = (k) => Math.max(...boxes.map((b) => b[k])) - Math.min(...boxes.map((b) => b[k]));
        expect(spread(0), `the left edges of each ${name}, ${how}`).toBeLessThanOrEqual(0.5);
        expect(spread(1), `the widths of each ${name}, ${how}`).toBeLessThanOrEqual(0.5);
      }
    }
  });
}

// The one block a row to a line, as int[R][C]'s offsets run, wrapped at whole
// cells and indented where a row is longer than its pane: zoomed in, wider
// than the pane.
for (const [name, columns] of [['4x2', 2], ['3x5', 5]]) {
  for (const [width, height] of [[1280, 800], [1920, 1080], [390, 844]]) {
    test(`${name} at ${width} x ${height}: the one block a row to a line, wrapped at whole cells`, async ({ tab }) => {
      const { url } = pageOf(name);
      await tab.resize(width, height);
      await tab.goto(`${url}#3`);
      if (width < 600) await tab.press('m');
      for (const [how, keys] of [['fitted', []], ['zoomed in four times', Array(4).fill('+')]]) {
        for (const key of keys) await tab.press(key);
        await framesDrawn(tab);
        const block = await tab.evaluate(blockLines);
        expect(block.inOrder, `the cells in order, ${how}: ${JSON.stringify(block.lines)}`).toBe(true);
        expect(blockLineProblems(block, columns), `the one block's lines, ${how}`).toEqual([]);
      }
    });
  }
}
