// The layout with each of three monospace fonts, set through fontconfig in
// place of the machine's own choice: their lines differ in height by a
// fifth. At every step of a run and of a failed run, in a wide window and,
// in a narrow one, with the map in view, and zoomed in: no text of the
// map, the one block or the picture cut off or run into another, and in a
// wide window what the step needs in view, as the walks check it with the
// machine's fonts (walk.test.js). Only the checks that read the layout run
// here, once for each font.
import { expect, test } from './fixture.js';
import { files, layoutProblems, monospaceFamilies, pictureTextProblems, readPage, twoFrames } from './pages.js';

const fonts = [
  { family: 'DejaVu Sans Mono', package: 'fonts-dejavu-core' },
  { family: 'Noto Sans Mono', package: 'fonts-noto-mono' },
  { family: 'Liberation Mono', package: 'fonts-liberation' },
];

// Each page at a size, with the keys pressed once it is open; `wide`: the
// window's whole layout checked too, where the picture is fitted.
const runs = [
  { name: '4x2', test: 'gdb.4x2', size: [1280, 800], keys: [], wide: true },
  { name: 'first row fails', test: 'gdb.4x2.allocation_3_fails', size: [1920, 1080], keys: [], wide: true },
  { name: 'first row fails, the map of a narrow window', test: 'gdb.4x2.allocation_3_fails', size: [390, 844],
    keys: ['m'] },
  { name: '4x2 zoomed in twice', test: 'gdb.4x2', size: [1280, 800], keys: ['+', '+'] },
];

// In the page: each step in turn, what is out of place at it. A narrow
// window's panes are scrolled to the step at the frame after it.
async function problemsAtEachStep(wide, narrow, readers) {
  const found = [];
  for (const item of document.querySelectorAll('#trace li')) {
    item.click();
    if (narrow) await readers.twoFrames();
    const seen = readers.readPage();
    const wrong = [...seen.clipped.map((text) => `cut off: ${text}`),
      ...seen.map.filter((entry) => entry.fits === false).map((entry) => `out of its box: ${entry.role ?? 'a gap'}`),
      ...readers.pictureTextProblems(), ...(wide ? readers.layoutProblems(true) : [])];
    if (wrong.length) found.push(`step ${item.id.slice(1)}: ${wrong.join('; ')}`);
  }
  return found;
}
const readerSources = `{ readPage: ${readPage}, layoutProblems: ${layoutProblems},
  pictureTextProblems: ${pictureTextProblems}, twoFrames: ${twoFrames} }`;

for (const font of fonts) {
  test.describe(`monospace as ${font.family}`, () => {
    test.use({ monospace: font });
    test(`${font.family}: no text cut off, and each step in view, at every step`, async ({ tab }) => {
      for (const [k, run] of runs.entries()) {
        const { url } = files({ preset: 'default', test: run.test });
        await tab.resize(...run.size);
        await tab.goto(url);
        // The font asked for is the one the page uses: a missing one would pass unseen.
        if (k === 0) {
          const seen = await tab.evaluate(monospaceFamilies, fonts.map((f) => f.family));
          expect(seen.same, `the fonts as large as the page's monospace, ${seen.used} at 100 px`).toEqual([font.family]);
        }
        for (const key of run.keys) {
          await tab.evaluate((name) => document.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true })),
            key);
        }
        const narrow = run.size[0] < 1100;
        expect(await tab.run(`(${problemsAtEachStep})(${Boolean(run.wide)}, ${narrow}, ${readerSources})`),
          `${run.name} at ${run.size.join(' x ')}`).toEqual([]);
      }
    });
  });
}
