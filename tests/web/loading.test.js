// The page's loading: a clear sentence instead of an endless "Loading…" when
// something keeps the game from starting, and the page from its offline copy
// once it has been visited.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const harness = require('./harness');
const { Runner, Region } = harness;
const { TitlePoll, expectStage } = require('./scenario');

const skip = harness.missing() || (harness.Browser !== 'chromium' && 'these run in Chromium') || false;

const shared = harness.sharedBrowser(skip);

const Failures = [
  {
    name: 'the program\'s code is missing',
    prepare: (context) => context.route('**/oranger.wasm', (route) => route.fulfill({ status: 404, body: '' })),
    says: /oranger\.wasm could not be loaded \(HTTP 404\)/,
  },
  {
    name: 'the browser has no WebAssembly',
    prepare: (context) => context.addInitScript(() => { delete window.WebAssembly; }),
    says: /no WebAssembly/,
  },
];

for (const { name, prepare, says } of Failures) {
  test(`when ${name}, the page says so and its own buttons still work`, { skip }, async () => {
    // No offline copy, which would fetch the files past the route.
    const context = await shared.browser.newContext({ serviceWorkers: 'block' });
    try {
      await prepare(context);
      const page = await context.newPage();
      await page.goto(shared.server.url);
      await page.waitForSelector('#alert:not([hidden])', { timeout: 15000 });
      assert.match(await page.textContent('#alert'), says);
      assert.ok(await page.isDisabled('#start'), 'the start button can be pressed');

      await page.click('#touch');
      assert.ok(await page.isVisible('[data-key="space"]'), 'the touch controls did not show');
      page.once('dialog', (dialog) => dialog.accept());
      await page.click('#reset');
      await page.waitForFunction(() => document.getElementById('status').textContent !== '');
      assert.equal(await page.textContent('#status'), 'The high score is 0 again.');
    } finally {
      await context.close();
    }
  });
}

test('once visited, the page plays offline', { skip }, async () => {
  const runner = new Runner();
  const context = await shared.browser.newContext();
  try {
    const page = await context.newPage();
    await page.goto(shared.server.url);
    // The offline copy is complete once the service worker runs the page.
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: 15000 });
    const caches = await page.evaluate(() => caches.keys());
    assert.equal(caches.length, 1);
    assert.match(caches[0], /^orbit-ranger-\d+\.\d+\.\d+-[0-9a-f]{12}$/);

    await context.setOffline(true);
    await page.reload();
    await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
    await page.click('#start');
    await expectStage(page, 'title', runner.atPoll(TitlePoll), Region.Whole);
  } finally {
    await context.close();
    runner.remove();
  }
});
