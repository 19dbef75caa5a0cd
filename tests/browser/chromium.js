// Browsers cannot be downloaded here: Playwright drives the Chromium found on
// PATH, or the one CHROMIUM names.
import { accessSync, constants } from 'node:fs';
import path from 'node:path';

export function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  throw new Error("No Chromium on PATH: install Debian's chromium, or name one in CHROMIUM");
}

export const launchOptions = {
  executablePath: findChromium(),
  // No updates, sync or other traffic of Chromium's own: there may be no network.
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run'],
};
