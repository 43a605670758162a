#!/usr/bin/env node
// How deep the game's nested steps get on the page before the browser's stack
// runs out, in each engine: the probe (bench/nesting_probe.cpp, linked as the
// page is) plays the wave that nests deepest and prints one line an engine,
// `nesting ENGINE deepest=N end=WHY`. Needs the probe built and the browser
// tests' packages (npm ci in tests/web):
//
//   cmake --build build/web --target nesting_probe
//   ORANGER_PROBE=build/web/probe bench/web_nesting.js [chromium|firefox|webkit]...
'use strict';

const path = require('node:path');

const probe = path.resolve(process.env.ORANGER_PROBE || 'build/web/probe');
const engines = process.argv.slice(2).length > 0 ? process.argv.slice(2) : ['chromium', 'firefox', 'webkit'];

async function measure(engine) {
  process.env.ORANGER_BROWSER = engine;
  // The harness reads the engine when it is loaded.
  delete require.cache[require.resolve('../tests/web/harness')];
  const harness = require('../tests/web/harness');
  const server = await harness.startServer(probe);
  const browser = await harness.launchBrowser();
  try {
    const context = await browser.newContext();
    const page = await context.newPage();
    await page.goto(server.url);
    const deadline = Date.now() + 600000;
    let end = null;
    while (end === null && Date.now() < deadline) {
      await page.waitForTimeout(500);
      end = await page.evaluate(() => window.probeEnd || null);
    }
    const deepest = await page.evaluate(() => Module._probe_deepest());
    console.log(`nesting ${engine} deepest=${deepest} end=${JSON.stringify(end)}`);
    await context.close();
  } finally {
    await browser.close();
    server.stop();
  }
}

(async () => {
  for (const engine of engines) await measure(engine);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
