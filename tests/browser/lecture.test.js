// The lecture view, as a teacher projects it: at a projector's 1280 x 800
// and a 1920 x 1080 screen, and at both with the browser zoomed to 150 %
// (853 x 533 and 1280 x 720 CSS px), every step of 4 x 2 and 3 x 5 shows
// the caption, the running code and every piece the step is about in the
// window, without scrolling it; its text as large as a room needs.
import { expect, test } from './fixture.js';
import { pageOf } from './pages.js';

// Every step, reached by the → key, each checked once drawn.
async function lectureProblems({ least }) {
  const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
  const byId = (id) => document.getElementById(id);
  const within = (r, v) => r.left >= v.left - 1 && r.top >= v.top - 1 && r.right <= v.right + 1 && r.bottom <= v.bottom + 1;
  const windowBox = { left: 0, top: 0, right: innerWidth, bottom: innerHeight };
  const paneBox = (pane) => {
    const p = pane.getBoundingClientRect();
    return { left: p.left + pane.clientLeft, top: p.top + pane.clientTop,
      right: p.left + pane.clientLeft + pane.clientWidth, bottom: p.top + pane.clientTop + pane.clientHeight };
  };
  const problems = [];
  if (byId('lecture').getAttribute('aria-pressed') !== 'true') problems.push('the Lecture button is not pressed');
  const total = document.querySelectorAll('#trace li').length;
  for (let n = 1; n <= total; ++n) {
    if (n > 1) document.dispatchEvent(new KeyboardEvent('keydown', { key: 'ArrowRight', bubbles: true }));
    await frames();
    const current = document.querySelector('#trace li.current');
    const at = (what) => problems.push(`step ${current.id.slice(1)}: ${what}`);
    const root = document.documentElement;
    if (root.scrollWidth > root.clientWidth || root.scrollHeight > innerHeight || scrollY !== 0) at('the window scrolls');
    for (const id of ['caption', 'running']) {
      const part = byId(id);
      if (!within(part.getBoundingClientRect(), windowBox) || part.scrollHeight > part.clientHeight + 1 ||
        part.scrollWidth > part.clientWidth + 1) at(`#${id} not whole in the window`);
      const size = parseFloat(getComputedStyle(id === 'caption' ? part : part.querySelector('pre')).fontSize);
      if (size < least.text - 0.01) at(`#${id}'s text ${size} px tall`);
    }
    const code = byId('running').querySelector('.running');
    if (!code) at('no running code marked');
    // The rest of its lines apart: no mark of running code, and another colour.
    for (const context of byId('running').querySelectorAll('.context')) {
      const [rest, marked] = [context, code].map((part) => getComputedStyle(part));
      if (rest.outlineStyle !== 'none' || rest.backgroundColor === marked.backgroundColor || rest.color === marked.color) {
        at(`"${context.textContent}" styled as the code that runs`);
      }
    }
    const band = document.querySelector('#picture svg.band');
    const text = 12 * band.getBoundingClientRect().width / band.viewBox.baseVal.width;
    if (text < least.picture - 0.01) at(`the picture's text ${text.toFixed(2)} px tall`);
    const figure = byId('figure');
    for (const piece of (current.dataset.focus ?? '').split(' ').filter(Boolean)) {
      const box = byId('p' + piece).querySelector('rect:not(.halo)').getBoundingClientRect();
      if (!within(box, paneBox(figure)) || !within(box, windowBox)) at(`piece ${byId('p' + piece).dataset.role} out of view`);
    }
  }
  return problems;
}

// The least text: the caption's and the code's, and the picture's, in CSS px;
// zoomed to 150 %, the same on the screen.
const sizes = [[1280, 800, { text: 20, picture: 13 }], [1920, 1080, { text: 20, picture: 16 }],
  [853, 533, { text: 20 / 1.5, picture: 13 / 1.5 }], [1280, 720, { text: 20 / 1.5, picture: 16 / 1.5 }]];
for (const name of ['4x2', '3x5']) {
  for (const [width, height, least] of sizes) {
    test(`${name} in the lecture view at ${width} x ${height}: every step's caption, code and pieces in the window`, async ({ tab }) => {
      const { url } = pageOf(name);
      await tab.resize(width, height);
      await tab.goto(`${url}?lecture#0.1`);
      expect(await tab.evaluate(lectureProblems, { least })).toEqual([]);
    });
  }
}

test('the lecture view: its button and l turn it on and off, and p, r and m show the program, the run and the map', async ({ tab }) => {
  const { url } = pageOf('4x2');
  await tab.resize(1920, 1080);
  await tab.goto(`${url}#7`);
  const seen = () => tab.evaluate(() => ({
    pressed: document.getElementById('lecture').getAttribute('aria-pressed'),
    shown: ['trace', 'running', 'figure', 'source', 'map'].filter((id) => document.getElementById(id).offsetParent),
    step: document.querySelector('#trace li.current').id,
  }));
  expect(await seen()).toEqual({ pressed: 'false', shown: ['trace', 'figure', 'source', 'map'], step: 's7' });
  await tab.click('#lecture');
  expect(await seen()).toEqual({ pressed: 'true', shown: ['running', 'figure'], step: 's7' });
  await tab.press('p');
  expect((await seen()).shown).toEqual(['trace', 'source']);
  await tab.press('m');
  expect((await seen()).shown).toEqual(['map']);
  await tab.press('ArrowRight');
  await tab.press('r');
  expect(await seen()).toEqual({ pressed: 'true', shown: ['running', 'figure'], step: 's7.1' });
  await tab.press('l');
  expect(await seen()).toEqual({ pressed: 'false', shown: ['trace', 'figure', 'source', 'map'], step: 's7.1' });
});
