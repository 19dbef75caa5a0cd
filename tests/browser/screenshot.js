// Takes the README's screenshots of the 4 x 2 run's page: one step at
// 1280 x 800, and the lecture view of another at 1920 x 1080.
//   node screenshot.js [PAGE#LINE PNG]   (one screenshot, at 1280 x 800)
import { chromium } from '@playwright/test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromiumOptions } from './engines.js';

const root = new URL('../../', import.meta.url).pathname;
const run = pathToFileURL(path.join(root, 'build/default/tests/layout.4x2.html')).href;
const shots = process.argv[2]
  ? [{ page: process.argv[2], out: process.argv[3], width: 1280, height: 800 }]
  : [{ page: run + '#24.2', out: path.join(root, 'docs/page.png'), width: 1280, height: 800 },
    { page: run + '?lecture#7', out: path.join(root, 'docs/lecture.png'), width: 1920, height: 1080 }];

const browser = await chromium.launch(chromiumOptions());
try {
  for (const { page, out, width, height } of shots) {
    const tab = await browser.newPage({ viewport: { width, height } });
    await tab.goto(page);
    await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    await tab.screenshot({ path: out });
    console.log(`wrote ${out}`);
  }
} finally {
  await browser.close();
}
