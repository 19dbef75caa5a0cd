// From a phone to a wide screen, at every step of a run, printed or not: what
// a learner needs of the step is in view, nothing scrolls sideways, and the
// page is the window. Each page is stepped through by its own key handler, a
// painted frame apart, and measured in one go.
import { expect, test } from './fixture.js';
import { pageOf, pictureState } from './pages.js';

// In the page: steps from the first step to the last and lists, for each
// step, what is out of place. `wide`: the run beside the program, where the
// whole picture must fit its pane at a readable size; otherwise a narrow
// window, which shows the run or the program, switched by p and r (m shows the map).
function outOfPlace(wide) {
  const frame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const pictureScale = () => {
    const band = document.querySelector('#picture svg.band');
    return band.getBoundingClientRect().width / band.viewBox.baseVal.width;
  };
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
  // Each step's name, as the page numbers them.
  let printed = 0;
  let after = 0;
  const labels = items.map((li) => (li.classList.contains('unprinted') ? `${printed}.${++after}`
    : (after = 0, String(++printed))));
  const box = (piece) => piece.querySelector('rect:not(.halo)');
  const statementInView = () => [...document.querySelectorAll('#source code.executing')]
    .every((code) => inView(code, source));
  const frameInView = () => !stack.firstElementChild || inView(stack.firstElementChild, stack);
  // A narrow window's picture scrolls, at the smallest scale it is readable at.
  const sideways = () => ['trace', 'source', 'stack', ...(wide ? ['figure'] : []), 'caption', 'legend']
    .filter((id) => byId(id).scrollWidth > byId(id).clientWidth + 1);
  return (async () => {
    const problems = [];
    for (let n = 1; n <= items.length; ++n) {
      if (n > 1) key('ArrowRight');
      // A step is drawn at once; a narrow window's caption may resize the
      // picture's pane, which refits it at the next frame.
      if (!wide) await frame();
      const current = document.querySelector('#trace li.current');
      const label = labels[items.indexOf(current)];
      const wrong = [];
      const root = document.documentElement;
      if (root.scrollWidth > root.clientWidth || root.scrollHeight > innerHeight || scrollY !== 0) {
        wrong.push('the window scrolls');
      }
      wrong.push(...sideways().map((id) => `#${id} scrolls sideways`));
      if (!inView(current, trace)) wrong.push('the current line out of view');
      if (!inView(caption, document.body) || caption.scrollHeight > caption.clientHeight + 1) {
        wrong.push('the caption not whole');
      }
      const focus = current.dataset.focus ? byId(`p${current.dataset.focus.split(' ')[0]}`) : null;
      if (focus && !inView(box(focus), figure)) wrong.push('the piece it is about out of view');
      if (wide) {
        const pieces = [...document.querySelectorAll('#picture svg .piece')];
        const outside = pieces.filter((p) => !inView(box(p), figure));
        if (!pieces.length || outside.length) wrong.push(`${outside.length} of ${pieces.length} pieces out of view`);
        const size = parseFloat(getComputedStyle(document.querySelector('#picture text')).fontSize) * pictureScale();
        if (size < 10) wrong.push(`text ${size.toFixed(2)} px tall`);
        if (!statementInView()) wrong.push('the statement not whole');
        if (!frameInView()) wrong.push('the innermost frame out of view');
      } else {
        // The lines printing the same address: in view, or linked from the caption.
        for (const li of document.querySelectorAll('#trace li.origin, #trace li.match')) {
          const name = labels[items.indexOf(li)];
          if (!inView(li, trace) && !caption.querySelector(`a[href="#${name}"]`)) wrong.push(`line ${name} not reached`);
        }
        // The program a key away, and back.
        key('p');
        if (!statementInView()) wrong.push('the statement not whole');
        if (!frameInView()) wrong.push('the innermost frame out of view');
        if (current.offsetParent || !source.offsetParent) wrong.push('p did not show the program alone');
        key('r');
        if (!inView(current, trace) || (focus && !inView(box(focus), figure))) wrong.push('r did not show the run again');
      }
      if (wrong.length) problems.push(`step ${label}: ${wrong.join(', ')}`);
    }
    return { problems, steps: items.length };
  })();
}

const cases = [
  { width: 1280, height: 800, runs: ['4x2', '3x5'] },
  { width: 1920, height: 1080, runs: ['4x2', '3x5', '6x8'] },
  { width: 390, height: 844, runs: ['4x2'] },
  { width: 800, height: 600, runs: ['4x2'] },
];
for (const { width, height, runs } of cases) {
  for (const name of runs) {
    test(`${name} at ${width} x ${height}: each step is in view as a whole`, async ({ tab }) => {
      const { url } = pageOf(name);
      await tab.resize(width, height);
      await tab.goto(url);
      const { problems, steps } = await tab.evaluate(outOfPlace, width >= 1100);
      expect(steps).toBeGreaterThan(20);
      expect(problems).toEqual([]);
    });
  }
}

// No sideways scroll at any width in between either, down to 360.
test('4x2 from 360 to 2560 wide: the page never scrolls sideways', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.goto(`${url}#22`);
  for (let width = 360; width <= 2560; width += 100) {
    await tab.resize(width, 800);
    const seen = await tab.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    expect(seen, `scrolled sideways by at ${width} wide`).toBe(0);
  }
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
