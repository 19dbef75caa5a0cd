// The test and its `tab`, in the engine of the project it runs in (see
// playwright.config.js). An engine missing here skips its cases with the
// reason, unless ARRAYS_REQUIRE_BROWSERS is set, as in CI, where it fails.
import { test as base, expect } from '@playwright/test';
import { engines, launch, unavailable } from './engines.js';

export { expect };

export const test = base.extend({
  engine: ['chromium', { option: true, scope: 'worker' }],
  engineBrowser: [
    async ({ engine }, use) => {
      const reason = unavailable(engine);
      if (reason && process.env.ARRAYS_REQUIRE_BROWSERS) throw new Error(reason);
      if (reason) {
        await use({ reason });
        return;
      }
      const browser = await launch(engine);
      try {
        await use({ browser });
      } finally {
        await browser.close();
      }
    },
    { scope: 'worker', timeout: 60_000 },
  ],
  tab: async ({ engineBrowser }, use, testInfo) => {
    testInfo.skip(Boolean(engineBrowser.reason), engineBrowser.reason);
    const tab = await engineBrowser.browser.newTab();
    try {
      await use(tab);
    } finally {
      await tab.close();
    }
  },
});

// The name of the engine a project runs in, as the README's table has it.
export const title = (engine) => engines[engine].title;
