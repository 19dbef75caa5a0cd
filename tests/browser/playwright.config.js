// The pages array_layout --html wrote during the CTest runs, opened from disk
// in each of the three engines.
import { defineConfig } from '@playwright/test';
import { availableParallelism } from 'node:os';

export default defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  timeout: 120_000,
  fullyParallel: true,
  // A browser a core: more fight over the cores and go no faster.
  workers: Number(process.env.BROWSER_WORKERS) || availableParallelism(),
  reporter: 'list',
  outputDir: '../../build/browser/results',
  // A WebKitGTK case whose web process crashed runs once more (fixture.js).
  projects: ['chromium', 'firefox', 'webkitgtk'].map((engine) => ({ name: engine, use: { engine },
    retries: engine === 'webkitgtk' ? 1 : 0 })),
});
