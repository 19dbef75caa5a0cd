// The lecture view, as a teacher projects it: at a projector's 1280 x 800
// and a 1920 x 1080 screen, and at both with the browser zoomed to 150 %
// (853 x 533 and 1280 x 720 CSS px), every step of 4 x 2 and 3 x 3 shows
// the caption and the running code beside the picture, with every piece the
// step is about in the window, without scrolling it; its text as large as a
// room needs; and k shows the key to the marks whole, the picture left as
// it is. On 64 x 64, far into the run, the view follows the step's element.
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
  const press = (key) => document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true }));
  const problems = [];
  if (byId('lecture').getAttribute('aria-pressed') !== 'true') problems.push('the Lecture button is not pressed');
  const total = document.querySelectorAll('#trace li').length;
  for (let n = 1; n <= total; ++n) {
    press(n > 1 ? 'ArrowRight' : 'Home');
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
      if (part.getBoundingClientRect().right > byId('figure').getBoundingClientRect().left) at(`#${id} not beside the picture`);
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
  // The key, one key away: whole in the window, over the words, the picture
  // left as it was; hidden again by k, and by Escape.
  const legend = byId('legend');
  const figure = byId('figure');
  const before = JSON.stringify(figure.getBoundingClientRect());
  press('k');
  await frames();
  const key = legend.getBoundingClientRect();
  if (legend.hidden || !legend.offsetParent || byId('marks').getAttribute('aria-expanded') !== 'true') problems.push('k does not show the key');
  else if (!within(key, windowBox) || legend.scrollHeight > legend.clientHeight + 1) problems.push('the key not whole in the window');
  if (JSON.stringify(figure.getBoundingClientRect()) !== before) problems.push("the key moves the picture's pane");
  press('k');
  if (!legend.hidden) problems.push('k does not hide the key again');
  press('k');
  press('Escape');
  if (!legend.hidden || byId('marks').getAttribute('aria-expanded') !== 'false') problems.push('Escape does not hide the key');
  return problems;
}

// The least text: the caption's and the code's, and the picture's, in CSS px;
// zoomed to 150 %, the caption's and the code's the same on the screen.
const sizes = [[1280, 800, { text: 20, picture: 14 }], [1920, 1080, { text: 20, picture: 18 }],
  [853, 533, { text: 20 / 1.5, picture: 11 }], [1280, 720, { text: 20 / 1.5, picture: 14 }]];
for (const name of ['4x2', '3x3']) {
  test(`${name} in the lecture view at each size: every step's caption, code and pieces in the window, and the key`, async ({ tab }) => {
    const { url } = pageOf(name);
    await tab.resize(sizes[0][0], sizes[0][1]);
    await tab.goto(`${url}?lecture#0.1`);
    // One tab, resized: the page chooses its layout afresh for each size.
    for (const [k, [width, height, least]] of sizes.entries()) {
      if (k) await tab.resize(width, height);
      expect(await tab.evaluate(lectureProblems, { least }), `at ${width} x ${height}`).toEqual([]);
    }
  });
}

// Far into a large run, the view follows the step's element, and shows its
// row object or slot beside it where they fit together: [59][2] beside row
// object 59, [59][62] too far along the row for that, on its rows, and row
// object 59 beside slot 59 as it is given back.
test('64 x 64 in the lecture view: far into the run, the step\'s element in view, with its row object where they fit', async ({ tab }) => {
  test.setTimeout(180_000);
  const { url } = pageOf('64x64');
  await tab.resize(1280, 800);
  await tab.goto(`${url}?lecture#7940`);
  for (const [label, whole, level] of [['7940', ['cell 59 2', 'row 59'], []], ['8000', ['cell 59 62'], ['row 59']],
    ['8319.2', ['row 59', 'slot 59'], []]]) {
    await tab.evaluate((k) => {
      location.hash = `#${k}`;
    }, label);
    await expect.poll(() => tab.evaluate(() => document.querySelector('#trace li.current').id), { timeout: 60_000 })
      .toBe(`s${label}`);
    const seen = await tab.evaluate(async (roles) => {
      await new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
      const figure = document.getElementById('figure');
      const p = figure.getBoundingClientRect();
      const view = { left: p.left + figure.clientLeft, top: p.top + figure.clientTop,
        right: p.left + figure.clientLeft + figure.clientWidth, bottom: p.top + figure.clientTop + figure.clientHeight };
      const box = (role) => document.querySelector(`#picture .piece[data-role="${role}"] rect:not(.halo)`).getBoundingClientRect();
      const across = (b) => b.left >= view.left - 1 && b.right <= view.right + 1;
      const down = (b) => b.top >= view.top - 1 && b.bottom <= view.bottom + 1;
      const band = document.querySelector('#picture svg.band');
      return { whole: roles.whole.filter((role) => across(box(role)) && down(box(role))),
        level: roles.level.filter((role) => down(box(role))),
        text: 12 * band.getBoundingClientRect().width / band.viewBox.baseVal.width,
        scrolls: document.documentElement.scrollHeight > innerHeight || document.documentElement.scrollWidth > innerWidth };
    }, { whole, level });
    expect(seen.whole, `step ${label}: the pieces wholly in view`).toEqual(whole);
    expect(seen.level, `step ${label}: the pieces on the rows in view`).toEqual(level);
    expect(seen.text, `step ${label}: the picture's text`).toBeGreaterThanOrEqual(14);
    expect(seen.scrolls, `step ${label}: the window scrolls`).toBe(false);
  }
});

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
