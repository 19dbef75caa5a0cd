// The pages array_layout --html wrote during the CTest runs, opened from disk
// in each of the three engines.
import { defineConfig } from '@playwright/test';
import { availableParallelism } from 'node:os';

export default defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  timeout: 120_000,
  fullyParallel: true,
  // A browser for every two cores, and two at least: on two cores two ran
  // the suite in 148 s, three in 145 and four in 159; on fifteen, seven took
  // 79 s and fifteen 85, each browser running several processes of its own.
  workers: Number(process.env.BROWSER_WORKERS) || Math.max(2, Math.floor(availableParallelism() / 2)),
  reporter: 'list',
  outputDir: '../../build/browser/results',
  // A WebKitGTK case whose web process crashed runs once more (fixture.js).
  // WebKitGTK's cases, the slowest, are handed out first, so that none of
  // them is left running alone at the end. They run one at a time: under Xvfb,
  // with no window manager, only the window under the pointer has the
  // keyboard, and a second WebKitGTK window over the first took it away, so
  // that ↓ in a focused pane no longer scrolled it and no outline showed.
  projects: ['webkitgtk', 'chromium', 'firefox'].map((engine) => ({ name: engine, use: { engine },
    ...(engine === 'webkitgtk' ? { retries: 1, workers: 1 } : { retries: 0 }) })),
});
