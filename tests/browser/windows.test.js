// From a phone to a wide screen: at each window size, at every step of the
// 4 x 2 run, printed or not, the page never scrolls sideways, and the current
// step, the piece it is about and the caption are in view: within the window,
// and within the visible part of the pane that holds them. In wide windows,
// where the panes sit side by side, the statement is in view too (where the
// step has one) and the page is the window.
import { expect, test } from './fixture.js';
import { pageOf, sizes } from './pages.js';

function view() {
  const inView = (el, pane) => {
    const r = el.getBoundingClientRect();
    const p = pane.getBoundingClientRect();
    return r.top >= Math.max(0, p.top) - 1 && r.bottom <= Math.min(innerHeight, p.bottom) + 1 &&
      r.left >= Math.max(0, p.left) - 1 && r.right <= Math.min(innerWidth, p.right) + 1;
  };
  const root = document.documentElement;
  const caption = document.getElementById('caption');
  const current = document.querySelector('#trace li.current');
  // The piece the line is about first, the one the page keeps in sight.
  const focus = current.dataset.focus ? document.querySelector(`#p${current.dataset.focus.split(' ')[0]} rect:not(.halo)`) : null;
  const trace = document.getElementById('trace');
  const program = document.getElementById('program');
  return {
    sideways: root.scrollWidth > root.clientWidth,
    tall: root.scrollHeight > innerHeight,
    stacked: program.getBoundingClientRect().top > trace.getBoundingClientRect().bottom,
    line: inView(current, trace),
    statement: !document.querySelector('[aria-current="location"]') ||
      inView(document.querySelector('[aria-current="location"]'), document.getElementById('source')),
    piece: focus !== null && inView(focus, document.getElementById('figure')),
    caption: inView(caption, document.body),
  };
}

for (const [width, height] of sizes) {
  test(`4x2 at ${width} x ${height}: what each step is about is in view`, async ({ tab }) => {
    const { url } = pageOf('4x2');
    await tab.resize(width, height);
    await tab.goto(url);
    const wide = width >= 1100;
    const total = await tab.evaluate(() => document.querySelectorAll('#trace li').length);
    for (let n = 1; n <= total; ++n) {
      if (n > 1) await tab.press('ArrowRight');
      const seen = await tab.evaluate(view);
      expect(seen, `step ${n}`).toEqual({ sideways: false, tall: !wide, stacked: !wide, line: true,
        statement: wide ? true : seen.statement, piece: true, caption: true });
    }
  });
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
