// The pages array_layout --html wrote during the CTest runs, opened from disk in
// Chromium.
import { defineConfig } from '@playwright/test';
import { launchOptions } from './chromium.js';

export default defineConfig({
  testDir: '.',
  testMatch: '*.test.js',
  timeout: 120_000,
  fullyParallel: true,
  workers: 2,
  reporter: 'list',
  outputDir: '../../build/browser/results',
  use: {
    browserName: 'chromium',
    viewport: { width: 1400, height: 900 },
    launchOptions,
  },
});
