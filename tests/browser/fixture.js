// The test and its `tab`, in the engine of the project it runs in (see
// playwright.config.js). An engine missing here skips its cases with the
// reason, and so does a font a case asks for, unless ARRAYS_REQUIRE_BROWSERS
// is set, as in CI, where they fail.
import { test as base, expect as playwrightExpect } from '@playwright/test';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, renameSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import { engines, launch, unavailable } from './engines.js';

// Playwright's expect, but for a toEqual or toBe that holds, which returns at
// once: a walk makes tens of thousands of them, and each of Playwright's own
// records a step of the test. One that fails is Playwright's, message and all.
const holds = { toEqual: isDeepStrictEqual, toBe: Object.is };
export const expect = Object.assign((actual, message) => new Proxy({}, {
  get(_, name) {
    if (holds[name]) {
      return (wanted) => (holds[name](actual, wanted) ? undefined : playwrightExpect(actual, message)[name](wanted));
    }
    const real = playwrightExpect(actual, message);
    return typeof real[name] === 'function' ? real[name].bind(real) : real[name];
  },
}), { poll: playwrightExpect.poll });

export const test = base.extend({
  engine: ['chromium', { option: true, scope: 'worker' }],
  // false: the browser refuses pages their storage (test.use it in a describe).
  storage: [true, { option: true, scope: 'worker' }],
  // true: frames as fast as the page draws them (engines.js), as storage.
  unpaced: [false, { option: true, scope: 'worker' }],
  engineBrowser: [
    async ({ engine, storage, unpaced }, use) => {
      const reason = unavailable(engine);
      if (reason && process.env.ARRAYS_REQUIRE_BROWSERS) throw new Error(reason);
      if (reason) {
        await use({ reason });
        return;
      }
      const browser = await launch(engine, { storage, unpaced });
      try {
        await use({ browser });
      } finally {
        await browser.close();
      }
    },
    { scope: 'worker', timeout: 60_000 },
  ],
  // { family, package }: the font the browser takes for monospace, in place
  // of the machine's own choice, in a browser of the case's own.
  monospace: [null, { option: true }],
  tab: async ({ engine, engineBrowser, monospace }, use, testInfo) => {
    testInfo.skip(Boolean(engineBrowser.reason), engineBrowser.reason);
    const missing = monospace && fontMissing(monospace);
    if (missing && process.env.ARRAYS_REQUIRE_BROWSERS) throw new Error(missing);
    testInfo.skip(Boolean(missing), missing);
    const crashed = path.join(testInfo.project.outputDir, 'crashes', testInfo.testId);
    if (testInfo.retry > 0 && !existsSync(crashed)) {
      throw new Error('not run again: its first run failed with no crash of the web process');
    }
    const started = engine === 'webkitgtk' ? uptime() : null;
    const own = monospace
      ? await launch(engine, { env: { ...process.env, FONTCONFIG_FILE: fontconfigFor(monospace.family) } }) : null;
    const tab = drawnOnOpening(await (own ?? engineBrowser.browser).newTab().catch(async (error) => {
      await own?.close();
      throw error;
    }));
    try {
      await use(tab);
    } finally {
      // A crash of WebKitGTK's web process is the machine's, not the page's:
      // the case runs once more (playwright.config.js), saying why.
      const words = testInfo.status !== testInfo.expectedStatus && engine === 'webkitgtk'
        ? crashWords(testInfo, started) : null;
      if (words) {
        mkdirSync(path.dirname(crashed), { recursive: true });
        writeFileSync(crashed, words);
        console.log(`WebKitGTK's web process crashed in "${testInfo.title}": ${words}\nIt runs once more.`);
        testInfo.annotations.push({ type: 'web process crashed', description: words });
      }
      await tab.close().catch(() => {});
      await own?.close();
    }
  },
});

// Why a font cannot be had here, or null when fontconfig knows it.
function fontMissing({ family, package: name }) {
  let found = '';
  try {
    found = execFileSync('fc-list', [`:family=${family}`, 'family'], { encoding: 'utf8' });
  } catch {
    // no fontconfig here
  }
  return found.trim() ? null : `${family} is not installed: install Debian's ${name}`;
}

// A fontconfig file, under the build directory, that keeps the machine's
// own settings but takes `family` first where a page asks for monospace,
// before those settings name their own: a page that names a font gets it.
function fontconfigFor(family) {
  const dir = path.resolve(process.env.ARRAYS_BUILD || new URL('../../build', import.meta.url).pathname, 'browser',
    'fonts');
  const file = path.join(dir, `${family.replaceAll(' ', '-')}.conf`);
  mkdirSync(dir, { recursive: true });
  // Written whole, then put in place: another engine's browser may be reading it.
  const written = `${file}.${process.pid}`;
  writeFileSync(written, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <match target="pattern">
    <test qual="first" name="family"><string>monospace</string></test>
    <edit name="family" mode="prepend_first" binding="strong"><string>${family}</string></edit>
  </match>
  <include ignore_missing="no">/etc/fonts/fonts.conf</include>
</fontconfig>
`);
  renameSync(written, file);
  return file;
}

// Seconds since the machine started, as the kernel's log counts them.
const uptime = () => Number(readFileSync('/proc/uptime', 'utf8').split(' ')[0]);

// What says that the web process crashed during the case: the driver's
// error, or the kernel's record of a segmentation fault in WebKit's own code
// or in the software GL it draws with. null if nothing does.
function crashWords(testInfo, since) {
  const said = testInfo.errors.map((error) => error.message ?? '').join('\n').split('\n')
    .find((line) => /page crash/i.test(line));
  let logged = [];
  try {
    logged = execFileSync('dmesg', { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).split('\n')
      .filter((line) => /segfault.* in (swrast_dri|libwebkit|libjavascriptcore|libgallium|libGL)/.test(line) &&
        Number(/^\[\s*([\d.]+)\]/.exec(line)?.[1]) >= since);
  } catch {
    // The kernel's log may not be readable here.
  }
  return [said, ...logged].filter(Boolean).join('; ') || null;
}

// A page opened is read only once it shows its step: a page that is still
// loading, as after a crash of its web process, has none yet.
function drawnOnOpening(tab) {
  const drawn = () => expect.poll(() => tab.evaluate(() => document.readyState === 'complete' &&
    document.querySelector('#trace li.current') !== null), { message: 'the page shows its step', timeout: 60_000 }).toBe(true);
  return { ...tab, goto: async (url) => {
    await tab.goto(url);
    if (url !== 'about:blank') await drawn();
  }, reload: async () => {
    await tab.reload();
    await drawn();
  } };
}

// The name of the engine a project runs in, as docs/testing.md's table has it.
export const title = (engine) => engines[engine].title;
