// Takes the README's screenshot: one step of the 4 x 2 run's page, at 1280 x 800.
//   node screenshot.js [PAGE#LINE] [PNG]
import { chromium } from '@playwright/test';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import { chromiumOptions } from './engines.js';

const root = new URL('../../', import.meta.url).pathname;
const page = process.argv[2] || pathToFileURL(path.join(root, 'build/default/tests/layout.4x2.html')).href + '#24.2';
const out = process.argv[3] || path.join(root, 'docs/page.png');

const browser = await chromium.launch(chromiumOptions());
try {
  const tab = await browser.newPage({ viewport: { width: 1280, height: 800 } });
  await tab.goto(page);
  await tab.screenshot({ path: out });
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
}
