// What the page's tests share: the page's server, Debian's Chromium through
// playwright-core, and the headless runner driven by the same keys to the
// same point of the program, whose pictures the page must show.
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const { before, after } = require('node:test');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const playwright = require('playwright-core');
const webkit = require('./webkit');

const PageDir = process.env.ORANGER_WEB_PAGE;
const Orsim = process.env.ORSIM_BIN;
// Debian's Chromium; with ORANGER_BROWSER=firefox Debian's Firefox ESR,
// driven through WebDriver BiDi; with ORANGER_BROWSER=webkit WebKitGTK's
// MiniBrowser through WebDriver (webkit.js).
const Browser = process.env.ORANGER_BROWSER || 'chromium';
const Executable = Browser === 'firefox'
  ? process.env.ORANGER_FIREFOX || '/usr/bin/firefox-esr'
  : process.env.ORANGER_CHROMIUM || '/usr/bin/chromium';
const Server = path.join(__dirname, '..', '..', 'packaging', 'web', 'serve.py');
const Banks = ['ship', 'alien', 'expld', 'orh0', 'orh1'].map((name) => name + '.grh');

// Why the tests cannot run here, or nothing.
function missing() {
  if (!PageDir || !fs.existsSync(path.join(PageDir, 'oranger.wasm'))) return 'the page is not built';
  if (!Orsim || !fs.existsSync(Orsim)) return 'orsim is not built';
  if (Browser === 'webkit') return webkit.missing();
  if (!fs.existsSync(Executable)) return `${Executable} is not installed`;
  return null;
}

const Orboard = process.env.ORBOARD_BIN;

// Why the board's tests cannot run here, or nothing.
function missingBoard() {
  return !Orboard || !fs.existsSync(Orboard) ? 'orboard is not built' : null;
}

// orboard on a free port with the page and a board of its own in `folder`;
// resolves to its address.
function startBoard(folder) {
  return new Promise((resolve, reject) => {
    const server = spawn(Orboard, ['serve', '--listen', '127.0.0.1:0', '--db', `sqlite:${folder}/board.sqlite`,
      '--data', process.env.ORANGER_BANK_DIR, '--page', PageDir], { stdio: ['ignore', 'ignore', 'pipe'] });
    server.stderr.setEncoding('utf8');
    let said = '';
    server.stderr.on('data', (text) => {
      said += text;
      const match = /http:\/\/127\.0\.0\.1:(\d+)\//.exec(said);
      if (match) resolve({ url: match[0], stop: () => server.kill('SIGKILL') });
    });
    server.once('exit', (code) => reject(new Error(`orboard ended with ${code}: ${said}`)));
  });
}

// The page's own server on a free port, serving `folder` (the page's);
// resolves to its address.
function startServer(folder = PageDir) {
  return new Promise((resolve, reject) => {
    // The server ends with its input, so also when this process is killed.
    const server = spawn('python3', [Server, '--port', '0', '--until-stdin-closes', folder],
      { stdio: ['pipe', 'pipe', 'inherit'] });
    server.stdout.setEncoding('utf8');
    server.stdout.once('data', (line) => {
      const match = /http:\/\/localhost:(\d+)\//.exec(line);
      if (match) resolve({ url: match[0], stop: () => server.kill() });
      else reject(new Error('the server said: ' + line));
    });
    server.once('exit', (code) => reject(new Error('the server ended with ' + code)));
  });
}

async function launchBrowser() {
  if (Browser === 'webkit') return webkit.launch();
  if (Browser === 'firefox') return playwright._bidiFirefox.launch({ executablePath: Executable, headless: true });
  return playwright.chromium.launch({
    executablePath: Executable,
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'],
  });
}

// The page's server and the browser, started before a test file's tests
// (unless they are skipped) and ended after them.
function sharedBrowser(skip) {
  const shared = { server: null, browser: null };
  before(async () => {
    if (skip) return;
    shared.server = await startServer();
    shared.browser = await launchBrowser();
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.server) shared.server.stop();
  });
  return shared;
}

// orboard with the page, on a board of its own, and the browser, started
// before a test file's tests (unless they are skipped) and ended after them.
function sharedBoard(skip) {
  const shared = { folder: null, board: null, browser: null };
  before(async () => {
    if (skip) return;
    shared.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oranger-board-'));
    shared.board = await startBoard(shared.folder);
    shared.browser = await launchBrowser();
  });
  after(async () => {
    if (shared.browser) await shared.browser.close();
    if (shared.board) shared.board.stop();
    if (shared.folder) fs.rmSync(shared.folder, { recursive: true, force: true });
  });
  return shared;
}

// The pages of `context` note every breach of their Content-Security-Policy
// from their first script on; policyViolations(page) tells those of the
// page shown now.
async function notePolicyViolations(context) {
  await context.addInitScript(() => {
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation',
      (event) => window.policyViolations.push(`${event.violatedDirective}: ${event.blockedURI || 'inline'}`));
  });
}

function policyViolations(page) {
  return page.evaluate(() => window.policyViolations);
}

// The headless runner in a game folder of its own, with a key script that
// grows as the test types the same keys into the page.
class Runner {
  constructor(without = null) {
    this.folder = fs.mkdtempSync(path.join(os.tmpdir(), 'oranger-web-'));
    for (const bank of Banks) {
      if (bank !== without) fs.copyFileSync(path.join(PageDir, bank), path.join(this.folder, bank));
    }
    this.script = '';
  }

  add(poll, key) {
    this.script += `poll ${poll} ${key}\n`;
  }

  // The picture (a PNG file's bytes) where the run stops, and what it printed.
  run(stop) {
    fs.copyFileSync(path.join(PageDir, 'fresh-orscore.hi'), path.join(this.folder, 'orscore.hi'));
    const keys = path.join(this.folder, 'keys');
    const png = path.join(this.folder, 'runner.png');
    fs.writeFileSync(keys, this.script);
    fs.rmSync(png, { force: true });
    const output = execFileSync(Orsim, ['--data', this.folder, '--keys', keys, '--dump-png', png, ...stop],
      { encoding: 'utf8', timeout: 60000 });
    return { png: fs.readFileSync(png), output };
  }

  atPoll(poll) {
    return this.run(['--until-poll', String(poll)]).png;
  }

  atTime(seconds) {
    return this.run(['--until-time', String(seconds)]).png;
  }

  atEnd() {
    return this.run([]);
  }

  // A recording replayed to its end from the high score its header holds:
  // the picture there and what the runner printed.
  replay(recording) {
    const png = path.join(this.folder, 'replay.png');
    const output = execFileSync(Orsim, ['--data', this.folder, '--keys', recording, '--dump-png', png],
      { encoding: 'utf8', timeout: 60000 });
    return { png: fs.readFileSync(png), output };
  }

  // The run recorded as the game records it, from the fresh high score,
  // stopped where `stop` says or at its end: the recording's path.
  record(stop = []) {
    const file = path.join(this.folder, 'run.keys');
    this.run([...stop, '--record', file]);
    return file;
  }

  // The speaker's output up to `seconds`, a 48000 Hz WAV file's bytes.
  soundUntil(seconds) {
    const wav = path.join(this.folder, 'runner.wav');
    this.run(['--until-time', String(seconds), '--audio', wav]);
    return fs.readFileSync(wav);
  }

  remove() {
    fs.rmSync(this.folder, { recursive: true, force: true });
  }
}

// Rows of the graphics screen a stage compares (see rowsCompared).
const Region = { Whole: 'whole', StatusLine: 'status', OutsideAlienBand: 'outside-alien-band' };

// Waits until the page shows one of the pictures (PNG files' bytes) in the
// region, or `limit` ms have passed; gives the differing pixels of the last
// look at the closest picture (0: shown).
// All-black pictures are left out: the page shows black before its first
// picture.
async function waitForPicture(page, pngs, region, limit) {
  const encoded = pngs.map((png) => png.toString('base64'));
  return page.evaluate(async ({ encoded, region, limit }) => {
    // Decoded without colour management, so that the runner's colours come
    // through exactly; from the bytes themselves, as a page's security
    // policy may refuse data: addresses.
    const decoded = await Promise.all(encoded.map(async (base64) => {
      const blob = new Blob([Uint8Array.from(atob(base64), (c) => c.charCodeAt(0))], { type: 'image/png' });
      const image = await createImageBitmap(blob, { colorSpaceConversion: 'none', premultiplyAlpha: 'none' });
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      return { width: image.width, height: image.height, rgba: context.getImageData(0, 0, image.width, image.height).data };
    }));
    const lit = (picture) => picture.rgba.some((value, i) => i % 4 !== 3 && value !== 0);
    const expected = decoded.filter(lit);
    if (expected.length === 0) return -1;
    const compared = (y) => region === 'whole' || y < 8 || (region === 'outside-alien-band' && y >= 50);
    // The runner widens the palette's 6-bit components to 8 bits a little
    // differently from the window's picture: neighbouring palette levels
    // are 4 apart, so 2 either way is still the same colour.
    const same = (a, b, i) => Math.abs(a[i] - b[i]) <= 2 && Math.abs(a[i + 1] - b[i + 1]) <= 2 && Math.abs(a[i + 2] - b[i + 2]) <= 2;
    const differences = (shown, want) => {
      if (shown.width !== want.width || shown.height !== want.height) return want.width * want.height;
      let count = 0;
      for (let y = 0; y < want.height; ++y) {
        if (!compared(y)) continue;
        for (let x = 0; x < want.width; ++x) {
          const i = (y * want.width + x) * 4;
          if (!same(shown.rgba, want.rgba, i)) ++count;
        }
      }
      return count;
    };
    const deadline = performance.now() + limit;
    let best = Infinity;
    for (;;) {
      best = Infinity;
      const shown = OrangerBrowser.shownPicture();
      for (const want of expected) best = Math.min(best, differences(shown, want));
      if (best === 0 || performance.now() > deadline) return best;
      await new Promise((resolve) => requestAnimationFrame(resolve));
    }
  }, { encoded, region, limit });
}

// The left edge of a thing on the page's picture: the first column with at
// least three pixels in `rows` (first, end) other than black and the stars'
// colour, the most frequent one after black in `starRows`; null when none.
function leftEdge(page, rows, starRows) {
  return page.evaluate(({ rows, starRows }) => {
    const { width, rgba } = OrangerBrowser.shownPicture();
    const colour = (x, y) => {
      const i = (y * width + x) * 4;
      return (rgba[i] << 16) | (rgba[i + 1] << 8) | rgba[i + 2];
    };
    const counts = new Map();
    for (let y = starRows[0]; y < starRows[1]; ++y) {
      for (let x = 0; x < width; ++x) counts.set(colour(x, y), (counts.get(colour(x, y)) || 0) + 1);
    }
    const [star] = [...counts.entries()].filter(([key]) => key !== 0).sort((a, b) => b[1] - a[1])[0] || [0];
    for (let x = 0; x < width; ++x) {
      let lit = 0;
      for (let y = rows[0]; y < rows[1]; ++y) if (colour(x, y) !== 0 && colour(x, y) !== star) ++lit;
      if (lit >= 3) return x;
    }
    return null;
  }, { rows, starRows });
}

// Loads the page in a fresh browser context and starts the game; with
// `withoutAudio`, in a browser that has no Web Audio at all; with `touch`, by
// a tap; `holdUp`: { ms, every }, the page's thread is kept busy for `ms`
// every `every` ms from the page's start; `beforeStart(page)` runs once the
// start button can be pressed, before it is.
async function openGame(context, url, { withoutAudio = false, touch = false, holdUp = null, beforeStart = null } = {}) {
  const page = await context.newPage();
  if (withoutAudio) await page.addInitScript(() => { window.AudioContext = undefined; });
  if (holdUp) {
    await page.addInitScript(({ ms, every }) => setInterval(() => {
      const end = performance.now() + ms;
      while (performance.now() < end);
    }, every), holdUp);
  }
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(url);
  await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
  if (beforeStart) await beforeStart(page);
  if (touch) await page.tap('#start');
  else await page.click('#start');
  return page;
}

module.exports = {
  missing, missingBoard, startBoard, startServer, launchBrowser, sharedBrowser, sharedBoard, Runner, Region, waitForPicture, leftEdge, openGame, PageDir, Browser,
  notePolicyViolations, policyViolations,
};

// The samples of a 16-bit mono WAV file, as numbers in -1..1.
function wavSamples(bytes) {
  let at = 12;
  while (at + 8 <= bytes.length) {
    const id = bytes.toString('ascii', at, at + 4);
    const size = bytes.readUInt32LE(at + 4);
    if (id === 'data') {
      const samples = new Float64Array(size / 2);
      for (let i = 0; i < samples.length; ++i) samples[i] = bytes.readInt16LE(at + 8 + 2 * i) / 32767;
      return samples;
    }
    at += 8 + size + (size & 1);
  }
  throw new Error('no data chunk in the WAV file');
}

// The sounding stretches of a speaker recording, [start, end) in samples: a
// square wave stays away from 0 but for its edges, so quiet stretches
// shorter than an edge belong to the tone around them.
function soundingRuns(samples, threshold = 0.02, edge = 64) {
  const runs = [];
  let start = -1;
  let lastLoud = -Infinity;
  for (let i = 0; i < samples.length; ++i) {
    if (Math.abs(samples[i]) <= threshold) continue;
    if (i - lastLoud > edge) {
      if (start >= 0) runs.push([start, lastLoud + 1]);
      start = i;
    }
    lastLoud = i;
  }
  if (start >= 0) runs.push([start, lastLoud + 1]);
  return runs;
}

module.exports.wavSamples = wavSamples;
module.exports.soundingRuns = soundingRuns;
