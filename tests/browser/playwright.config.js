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
  // the suite in 15 to 16 minutes and three or four no faster; on fifteen,
  // eight took 3.7 minutes and fifteen 4.8, each browser running several
  // processes of its own.
  workers: Number(process.env.BROWSER_WORKERS) || Math.max(2, Math.floor(availableParallelism() / 2)),
  reporter: 'list',
  outputDir: '../../build/browser/results',
  // A WebKitGTK case whose web process crashed runs once more (fixture.js).
  // WebKitGTK's cases, the slowest, are handed out first, so that none of
  // them is left running alone at the end.
  projects: ['webkitgtk', 'chromium', 'firefox'].map((engine) => ({ name: engine, use: { engine },
    retries: engine === 'webkitgtk' ? 1 : 0 })),
});
