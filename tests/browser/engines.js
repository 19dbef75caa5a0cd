// The three browser engines behind one small interface, so that every case
// runs the same way in each: Chromium through Playwright, Firefox ESR through
// WebDriver BiDi (Puppeteer), and WebKitGTK through WebKitWebDriver and its
// MiniBrowser (Selenium), which needs an X display. Browsers cannot be
// downloaded here: each engine is the one installed, found on PATH or named
// in the environment.
import { chromium as playwrightChromium } from '@playwright/test';
import puppeteer from 'puppeteer-core';
import { Builder, By, Key } from 'selenium-webdriver';
import { DriverService } from 'selenium-webdriver/remote/index.js';
import { findFreePort } from 'selenium-webdriver/net/portprober.js';
import { accessSync, constants, mkdirSync, mkdtempSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';

function onPath(names) {
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of names) {
      const candidate = path.join(dir, name);
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

// WebKitGTK keeps MiniBrowser beside its own libraries, not on PATH.
function findMiniBrowser() {
  for (const lib of ['/usr/lib', '/usr/lib64', ...readdirSafe('/usr/lib').map((dir) => path.join('/usr/lib', dir))]) {
    for (const dir of readdirSafe(lib).filter((name) => name.startsWith('webkit2gtk-'))) {
      const candidate = path.join(lib, dir, 'MiniBrowser');
      try {
        accessSync(candidate, constants.X_OK);
        return candidate;
      } catch {
        // not here
      }
    }
  }
  return null;
}

function readdirSafe(dir) {
  try {
    return readdirSync(dir);
  } catch {
    return [];
  }
}

// Where each engine is, or why it cannot run here.
export const engines = {
  chromium: {
    title: 'Chromium',
    find: () => process.env.CHROMIUM || onPath(['chromium', 'chromium-browser']),
    install: "install Debian's chromium, or name one in CHROMIUM",
  },
  firefox: {
    title: 'Firefox ESR',
    find: () => process.env.FIREFOX || onPath(['firefox-esr', 'firefox']),
    install: "install Debian's firefox-esr, or name one in FIREFOX",
  },
  webkitgtk: {
    title: 'WebKitGTK',
    find: () => {
      const driver = process.env.WEBKIT_WEBDRIVER || onPath(['WebKitWebDriver']);
      const browser = process.env.MINIBROWSER || findMiniBrowser();
      return driver && browser ? { driver, browser } : null;
    },
    install: "install Debian's webkit2gtk-driver (WebKitWebDriver and MiniBrowser)",
  },
};

// Why an engine cannot run here, or null when it can.
export function unavailable(name) {
  const engine = engines[name];
  if (!engine.find()) return `${engine.title} is not installed: ${engine.install}`;
  if (name === 'webkitgtk' && !process.env.DISPLAY) {
    return 'WebKitGTK needs an X display: run the tests under Xvfb, as .ci/run does';
  }
  return null;
}

// No updates, sync or other traffic of Chromium's own: there may be no network.
export const chromiumOptions = () => ({
  executablePath: engines.chromium.find(),
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--no-first-run'],
});
// Frames as fast as the page draws them, not at 60 Hz, for a case that
// watches many frames. A frame with nothing new to draw is paced still, in
// Chromium, unless every stage runs before it, which makes every other case
// slower there: only the cases that ask for it have it.
const fastFrames = {
  chromium: ['--disable-frame-rate-limit', '--run-all-compositor-stages-before-draw'],
  firefox: { 'layout.frame_rate': 0 },
};

// Keys by the names Playwright gives them, with Shift+ for a held Shift.
const seleniumKeys = {
  ArrowRight: Key.ARROW_RIGHT, ArrowLeft: Key.ARROW_LEFT, ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN,
  Home: Key.HOME, End: Key.END, Tab: Key.TAB, Enter: Key.ENTER, ' ': ' ', Shift: Key.SHIFT,
};

// A tab: goto, reload, resize (the viewport), evaluate (a self-contained
// function and one argument, or a script's text), run (an expression's
// text: its value, a promise's awaited), press, click, screenshot
// (the viewport, as PNG), pdf (the page printed, given a paper format, or
// null where the driver cannot print), problems (console errors, page errors and requests
// beyond the page, or null where the engine's driver does not report them).
// Returns the function that opens an address, the only document the page may load.
function watched(page, problems) {
  let opened = null;
  page.on('console', (message) => {
    if (message.type() === 'error') problems.push(`console: ${message.text()}`);
  });
  page.on('pageerror', (error) => problems.push(`page error: ${error.message}`));
  // A data: address fetches nothing; Firefox loads one of its own fonts so.
  page.on('request', (request) => {
    const url = request.url();
    if (url.split('#')[0] !== opened && !url.startsWith('data:')) problems.push(`request: ${url}`);
  });
  return (url) => {
    opened = url.split('#')[0];
    return page.goto(url);
  };
}

// Playwright's and Puppeteer's pages answer alike, but for the viewport and
// held keys.
function pageTab(page, { resize, press, close }) {
  const problems = [];
  return {
    problems,
    goto: watched(page, problems),
    reload: () => page.reload(),
    resize,
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    run: (expression) => page.evaluate(expression),
    press,
    click: (selector) => page.click(selector),
    screenshot: async () => Buffer.from(await page.screenshot()),
    pdf: async (options) => Buffer.from(await page.pdf(options)),
    close,
  };
}

// A browser that refuses pages their storage, as one set to keep no site's
// data: Chromium by its profile's setting for cookies, which covers
// storage too; Firefox and WebKitGTK by their own settings for it.
function refusingProfile() {
  const profile = mkdtempSync(path.join(tmpdir(), 'arrays-chromium-'));
  mkdirSync(path.join(profile, 'Default'));
  writeFileSync(path.join(profile, 'Default', 'Preferences'),
    JSON.stringify({ profile: { default_content_setting_values: { cookies: 2 } } }));
  return profile;
}

// A page loaded under Chromium's tracing: the milliseconds its renderer's
// main thread ran each task of the load for, to the first frames drawn. The
// thread's own time, not the clock's: on two cores shared with another
// browser, a task's time on the clock is its own and the other's.
async function loadTasks(page, load) {
  const session = await page.context().newCDPSession(page);
  const events = [];
  session.on('Tracing.dataCollected', ({ value }) => events.push(...value));
  const done = new Promise((resolve) => session.once('Tracing.tracingComplete', resolve));
  await session.send('Tracing.start', { traceConfig: { includedCategories: ['toplevel', '__metadata'] },
    transferMode: 'ReportEvents' });
  await load();
  await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
  await session.send('Tracing.end');
  await done;
  await session.detach();
  const mainThreads = new Set(events.filter((e) => e.name === 'thread_name' && e.args.name === 'CrRendererMain')
    .map((e) => `${e.pid} ${e.tid}`));
  return events.filter((e) => ['RunTask', 'ThreadControllerImpl::RunTask'].includes(e.name) && e.ph === 'X' &&
    mainThreads.has(`${e.pid} ${e.tid}`))
    .map((e) => (e.tdur ?? e.dur) / 1000);
}

async function launchChromium({ storage, unpaced, env }) {
  // The page's own policy allows no other script: axe comes in past it.
  const contextOptions = { bypassCSP: true, viewport: { width: 1400, height: 900 } };
  const options = chromiumOptions();
  if (unpaced) options.args.push(...fastFrames.chromium);
  const profile = storage ? null : refusingProfile();
  const browser = profile ? null : await playwrightChromium.launch({ ...options, env });
  // A profile of its own is one context, which every tab shares.
  const shared = profile
    ? await playwrightChromium.launchPersistentContext(profile, { ...options, ...contextOptions, env }) : null;
  return {
    async newTab() {
      const context = shared ?? await browser.newContext(contextOptions);
      const page = await context.newPage();
      const tab = pageTab(page, {
        resize: (width, height) => page.setViewportSize({ width, height }),
        press: (key) => page.keyboard.press(key),
        close: () => (shared ? page.close() : context.close()),
      });
      return { ...tab, loadTasks: (url) => loadTasks(page, () => tab.goto(url)) };
    },
    async close() {
      await (shared ?? browser).close();
      if (profile) rmSync(profile, { recursive: true, force: true });
    },
  };
}

async function launchFirefox({ storage, unpaced, env }) {
  const browser = await puppeteer.launch({
    browser: 'firefox',
    executablePath: engines.firefox.find(),
    headless: true,
    env,
    // No updates, telemetry or other traffic of Firefox's own.
    extraPrefsFirefox: { 'app.update.enabled': false, 'network.captive-portal-service.enabled': false,
      ...(storage ? {} : { 'dom.storage.enabled': false }), ...(unpaced ? fastFrames.firefox : {}) },
  });
  return {
    async newTab() {
      const page = await browser.newPage();
      await page.setViewport({ width: 1400, height: 900 });
      return pageTab(page, {
        resize: (width, height) => page.setViewport({ width, height }),
        async press(key) {
          const [held, pressed] = key.startsWith('Shift+') ? ['Shift', key.slice(6)] : [null, key];
          if (held) await page.keyboard.down(held);
          await page.keyboard.press(pressed);
          if (held) await page.keyboard.up(held);
        },
        close: () => page.close(),
      });
    },
    close: () => browser.close(),
  };
}

async function launchWebKit({ storage, env }) {
  const { driver: driverPath, browser } = engines.webkitgtk.find();
  const port = await findFreePort();
  // MiniBrowser runs in the driver's environment.
  const service = new DriverService(driverPath, { port, loopback: true, args: [`--port=${port}`], env });
  const url = await service.start(30_000);
  let driver;
  try {
    driver = await new Builder().usingServer(url).withCapabilities({
      browserName: 'MiniBrowser',
      'webkitgtk:browserOptions': { binary: browser,
        args: ['--automation', ...(storage ? [] : ['--enable-html5-local-storage=false'])] },
    }).build();
    // Focus for the window, as a window manager would give it: without one,
    // under Xvfb, nothing on the page would match :focus.
    await driver.switchTo().window(await driver.getWindowHandle());
    // A script may run as long as its test allows.
    await driver.manage().setTimeouts({ script: 600_000, pageLoad: 120_000 });
  } catch (error) {
    await service.kill();
    throw error;
  }
  // The viewport once the window has taken its new size, which under X comes
  // a while after the driver answers: the same over two frames running.
  async function settled() {
    let last = null;
    for (let k = 0; k < 100; ++k) {
      const now = await driver.executeAsyncScript(`const done = arguments[arguments.length - 1];
        requestAnimationFrame(() => requestAnimationFrame(() => done([innerWidth, innerHeight])));`);
      if (last && now[0] === last[0] && now[1] === last[1]) return now;
      last = now;
    }
    throw new Error(`the window did not settle at one size: last ${last}`);
  }
  // The window's own frame, added to the viewport asked for. MiniBrowser's
  // window is never narrower than its toolbar.
  async function resize(width, height) {
    const before = await settled();
    await driver.manage().window().setRect({ width, height });
    let [innerWidth, innerHeight] = await settled();
    // Until the window's new size shows in the page, it is the old one.
    for (let k = 0; k < 100 && innerWidth === before[0] && innerHeight === before[1] &&
      (width !== before[0] || height !== before[1]); ++k) [innerWidth, innerHeight] = await settled();
    if (innerWidth !== width || innerHeight !== height) {
      await driver.manage().window().setRect({ width: 2 * width - innerWidth, height: 2 * height - innerHeight });
      await settled();
    }
  }
  // A result comes back as one JSON string: WebKitWebDriver takes seconds
  // to hand back the hundreds of kilobytes a read of the 64 x 64 page makes
  // as objects, and milliseconds as a string.
  async function asJson(expression, arg) {
    return JSON.parse(await driver.executeScript(`return Promise.resolve(${expression})
      .then((value) => JSON.stringify(value ?? null));`, arg));
  }
  // One window, so one tab at a time.
  return {
    async newTab() {
      await resize(1400, 900);
      return {
        problems: null,
        goto: (address) => driver.get(address),
        reload: () => driver.navigate().refresh(),
        resize,
        evaluate: (fn, arg) => (typeof fn === 'string' ? driver.executeScript(fn, arg)
          : asJson(`(${fn})(arguments[0])`, arg)),
        run: (expression) => asJson(expression),
        async press(key) {
          const names = (key === '+' ? [key] : key.split('+')).map((name) => seleniumKeys[name] ?? name);
          const actions = driver.actions();
          for (const name of names) actions.keyDown(name);
          for (const name of names.reverse()) actions.keyUp(name);
          await actions.perform();
        },
        // WebKitWebDriver leaves an element that its pane's edge cuts in two
        // where it is, then finds its middle out of view and refuses the click.
        async click(selector) {
          const element = await driver.findElement(By.css(selector));
          await driver.executeScript("arguments[0].scrollIntoView({ block: 'nearest' })", element);
          await element.click();
        },
        screenshot: async () => Buffer.from(await driver.takeScreenshot(), 'base64'),
        pdf: null,
        close: () => driver.get('about:blank'),
      };
    },
    async close() {
      try {
        await driver.quit();
      } finally {
        await service.kill();
      }
    },
  };
}

// storage: false for a browser that refuses pages their storage; unpaced:
// true for frames as fast as they are drawn, where the engine can (WebKitGTK's
// come at 60 Hz); env: the browser's environment, this process's unless given.
export function launch(name, { storage = true, unpaced = false, env = process.env } = {}) {
  return { chromium: launchChromium, firefox: launchFirefox, webkitgtk: launchWebKit }[name]({ storage, unpaced, env });
}
