// WebKitGTK for the page's tests: Debian's WebKitWebDriver drives the
// MiniBrowser that WebKitGTK ships, on an Xvfb display of its own, through
// selenium-webdriver. It offers the part of playwright-core's browser, context
// and page that the tests use, so that a test runs unchanged in any engine.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const { Builder, Key } = require('selenium-webdriver');

const MiniBrowser = process.env.ORANGER_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const WebDriver = process.env.ORANGER_WEBKITWEBDRIVER || '/usr/bin/WebKitWebDriver';

// Playwright's key names as WebDriver's keys.
const Keys = { Space: Key.SPACE, Escape: Key.ESCAPE, Enter: Key.ENTER, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT };

function missing() {
  for (const file of [MiniBrowser, WebDriver]) if (!fs.existsSync(file)) return `${file} is not installed`;
  return null;
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts `command` so that it ends with this process, however this process
// ends: a shell holds it and stops it when its input, a pipe from here,
// closes. `stop()` closes the pipe.
function spawnTied(command, args, options) {
  const child = spawn('sh', ['-c', '"$@" </dev/null & child=$!; read -r _; kill $child; wait $child', 'sh', command, ...args],
    { ...options, stdio: ['pipe', ...options.stdio.slice(1)] });
  child.stop = () => child.stdin.end();
  return child;
}

// Starts `command` and resolves once it accepts connections on `port`.
async function startListening(command, args, port, env) {
  const child = spawnTied(command, args, { stdio: ['ignore', 'ignore', 'inherit'], env });
  const deadline = Date.now() + 10000;
  for (;;) {
    const open = await new Promise((resolve) => {
      const socket = net.connect(port, '127.0.0.1', () => { socket.end(); resolve(true); });
      socket.once('error', () => resolve(false));
    });
    if (open) return child;
    if (child.exitCode !== null || Date.now() > deadline) {
      child.stop();
      throw new Error(`${command} did not start`);
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// A display of its own: Xvfb picks a free number and writes it to a pipe.
function startDisplay() {
  return new Promise((resolve, reject) => {
    const xvfb = spawnTied('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
      { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
    xvfb.stdio[3].setEncoding('utf8');
    xvfb.stdio[3].once('data', (number) => resolve({ display: ':' + number.trim(), stop: () => xvfb.stop() }));
    xvfb.once('exit', (code) => reject(new Error('Xvfb ended with ' + code)));
  });
}

// One MiniBrowser window, used as playwright's page.
class Page {
  constructor(driver) {
    this.driver = driver;
    this.keyboard = { press: (key) => this.press(key) };
  }

  goto(url) {
    return this.driver.get(url);
  }

  // Runs `fn(arg)` in the page (it may return a promise) and gives its result.
  async evaluate(fn, arg) {
    const result = await this.driver.executeAsyncScript(
      `const done = arguments[arguments.length - 1];
       Promise.resolve().then(() => (${fn})(arguments[0]))
         .then((value) => done({ value }), (error) => done({ error: String(error && error.stack || error) }));`,
      arg);
    if (result.error) throw new Error(result.error);
    return result.value;
  }

  async press(key) {
    const value = Keys[key] || key;
    await this.driver.actions().keyDown(value).keyUp(value).perform();
  }

  waitForTimeout(ms) {
    return new Promise((resolve) => setTimeout(resolve, ms));
  }

  waitForSelector(selector, { timeout = 30000 } = {}) {
    return this.waitForFunction((css) => document.querySelector(css) !== null, selector, { timeout });
  }

  async waitForFunction(fn, arg, { timeout = 30000 } = {}) {
    const deadline = Date.now() + timeout;
    while (!(await this.evaluate(fn, arg))) {
      if (Date.now() > deadline) throw new Error(`waiting for ${fn}: timed out after ${timeout} ms`);
      await this.waitForTimeout(20);
    }
  }

  isVisible(selector) {
    return this.evaluate((css) => {
      const element = document.querySelector(css);
      return element !== null && !element.hidden && element.getClientRects().length > 0;
    }, selector);
  }

  async click(selector) {
    await this.driver.findElement({ css: selector }).click();
  }

  on() {}
}

// A browser whose contexts are WebDriver sessions, each with one page.
async function launch() {
  const display = await startDisplay();
  const port = await freePort();
  let webDriver = null;
  try {
    webDriver = await startListening(WebDriver, [`--port=${port}`, '--host=127.0.0.1'], port,
      { ...process.env, DISPLAY: display.display });
  } catch (error) {
    display.stop();
    throw error;
  }
  const sessions = new Set();
  return {
    async newContext({ viewport = { width: 1000, height: 900 } } = {}) {
      const driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
        browserName: 'MiniBrowser',
        'webkitgtk:browserOptions': { binary: MiniBrowser, args: ['--automation'] },
      }).build();
      sessions.add(driver);
      await driver.manage().setTimeouts({ script: 120000 });
      await driver.manage().window().setRect({ width: viewport.width, height: viewport.height });
      return {
        newPage: async () => new Page(driver),
        close: async () => {
          sessions.delete(driver);
          await driver.quit();
        },
      };
    },
    async close() {
      for (const driver of sessions) await driver.quit().catch(() => {});
      webDriver.stop();
      display.stop();
    },
  };
}

module.exports = { missing, launch, startDisplay };
