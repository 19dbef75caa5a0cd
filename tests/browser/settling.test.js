// The picture's fit and the map's room chosen together: at every step, once
// the window is resized, and once the picture is zoomed in and fitted again,
// the scale and the panes settle within two frames and stay for 30 more,
// where fitting the one to the other swung
// between two scales at every frame. The browsers draw frames here as fast as
// the page does (engines.js). Firefox watches each page at each size.
// Chromium's frames pass between its processes, which another browser busy on
// the same cores slows several times over: it watches each page at two sizes,
// every size on one page. WebKitGTK, its frames at 60 Hz, watches the
// smallest page at one size, three frames a step.
import { expect, test } from './fixture.js';
import { pageOf, settling } from './pages.js';

test.use({ unpaced: true });

const everySize = [[1920, 1080], [1680, 1050], [1600, 1000], [1280, 900], [1280, 800], [1100, 800]];
const runs = {
  '4x2': { chromium: [[1920, 1080], [1280, 800]] },
  '2x1': { chromium: [[1680, 1050], [1100, 800]], webkitgtk: [[1280, 900]] },
  '3x3': { chromium: [[1600, 1000], [1280, 900]] },
};
for (const [name, sizesIn] of Object.entries(runs)) {
  test(`${name}: at every step and window size, the picture's scale and the panes settle and stay`, async ({ tab, engine }) => {
    const sizes = engine === 'firefox' ? everySize : sizesIn[engine];
    test.skip(!sizes, 'watched at every size in Firefox, at some in Chromium');
    const { url } = pageOf(name);
    await tab.resize(...sizes[0]);
    await tab.goto(url);
    for (const [width, height] of sizes) {
      await tab.resize(width, height);
      expect(await tab.evaluate(settling, engine === 'webkitgtk' ? 3 : 30), `${width} x ${height}`).toEqual([]);
    }
  });
}
