// The pages array_layout --html wrote during the CTest runs, opened from disk
// in each of the three engines.
import { defineConfig } from '@playwright/test';

export default defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  timeout: 120_000,
  fullyParallel: true,
  workers: Number(process.env.BROWSER_WORKERS || 6),
  reporter: 'list',
  outputDir: '../../build/browser/results',
  projects: ['chromium', 'firefox', 'webkitgtk'].map((engine) => ({ name: engine, use: { engine } })),
});
