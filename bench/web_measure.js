#!/usr/bin/env node
// Measures the browser page: download size, time to the start button, the
// first picture and the title, CPU of the browser while the title waits for
// a key, at a key wait where the program rests, and during play, each
// beside a yardstick page of its own in the same browser (an empty refresh
// loop; a page whose audio output plays silence; a 320x200 picture uploaded
// and drawn at the game's size every refresh, and how many refreshes a
// second it gets), late frames during play, audio blocks played short and
// the sound's lead, and key-to-screen latency at the first level announcement's
// key wait; a recorded whole game watched at the fastest speed (virtual
// seconds per real second) and at 1x (CPU in play), and made into a video
// with Save video (virtual seconds per real second, size). Needs the page built
// (scripts/build-web) and the browser tests' packages (npm ci in
// tests/web). The engine is the tests' (ORANGER_BROWSER: chromium, firefox
// or webkit).
//
//   ORANGER_WEB_PAGE=build/web/page ORSIM_BIN=build/release/tools/orsim/orsim bench/web_measure.js
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const harness = require('../tests/web/harness');

const Period = 1000 / 60;

function downloadSizes() {
  const rows = [];
  for (const name of fs.readdirSync(harness.PageDir).sort()) {
    const bytes = fs.readFileSync(path.join(harness.PageDir, name));
    rows.push([name, bytes.length, zlib.gzipSync(bytes, { level: 9 }).length]);
  }
  const total = rows.reduce((sum, [, plain, packed]) => [sum[0] + plain, sum[1] + packed], [0, 0]);
  for (const [name, plain, packed] of rows) console.log(`size ${name} ${plain} gzip ${packed}`);
  console.log(`size total ${total[0]} gzip ${total[1]}`);
}

// CPU seconds used so far by the browser and all its processes: everything
// this script started but the page's server.
function cpuSeconds(rootPid) {
  const ticks = 100;
  const children = new Map();
  for (const entry of fs.readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = fs.readFileSync(`/proc/${entry}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
      const cpu = name.startsWith('python') ? 0 : (Number(fields[11]) + Number(fields[12])) / ticks;
      children.set(Number(entry), { ppid: Number(fields[1]), cpu });
    } catch (error) {
      // The process ended meanwhile.
    }
  }
  let total = 0;
  const visit = (pid) => {
    if (pid !== rootPid) total += children.get(pid)?.cpu ?? 0;
    for (const [child, info] of children) if (info.ppid === pid) visit(child);
  };
  visit(rootPid);
  return total;
}

async function cpuShare(pid, page, ms) {
  const before = cpuSeconds(pid);
  await page.waitForTimeout(ms);
  return ((cpuSeconds(pid) - before) / (ms / 1000)) * 100;
}

// The yardsticks: what any page that shows the game must at least cost in
// this browser. `draw`: a picture of the game's size uploaded and drawn
// every refresh onto a canvas of the game page's size, shown at the size the
// page shows its canvas; `sound`: no refreshes, an audio worklet playing
// silence once the button is clicked; otherwise an empty refresh loop.
const Yardstick = `<!DOCTYPE html><meta charset="utf-8"><body style="margin:0;background:#000">
<button id="sound">sound</button><canvas id="screen"></canvas><script>
const query = new URLSearchParams(location.search);
const screen = document.getElementById('screen');
screen.width = Number(query.get('width'));
screen.height = Number(query.get('height'));
screen.style.width = query.get('cssWidth') + 'px';
screen.style.height = query.get('cssHeight') + 'px';
const context = screen.getContext('2d');
const source = document.createElement('canvas');
source.width = 320;
source.height = 200;
const sourceContext = source.getContext('2d');
const picture = new ImageData(320, 200);
let frame = 0;
window.refreshes = 0;
function refresh() {
  window.refreshes += 1;
  if (query.get('draw')) {
    picture.data.fill(frame++ & 255);
    sourceContext.putImageData(picture, 0, 0);
    context.imageSmoothingEnabled = false;
    context.drawImage(source, 0, 0, screen.width, screen.height);
  }
  requestAnimationFrame(refresh);
}
if (!query.get('sound')) requestAnimationFrame(refresh);
const silence = "registerProcessor('silence', class extends AudioWorkletProcessor { process() { return true; } });";
document.getElementById('sound').onclick = async () => {
  const audio = new AudioContext({ latencyHint: 'interactive', sampleRate: 48000 });
  await audio.audioWorklet.addModule(URL.createObjectURL(new Blob([silence], { type: 'text/javascript' })));
  new AudioWorkletNode(audio, 'silence', { numberOfInputs: 0, numberOfOutputs: 1, outputChannelCount: [1] }).connect(audio.destination);
  await audio.resume();
};
</script>`;

// CPU of the browser over 10 s on the yardstick page, and its refreshes a
// second.
async function yardstickShare(browser, url, pid) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  await page.goto(url);
  if (url.includes('sound=1')) await page.click('#sound');
  await page.waitForTimeout(2000);
  const counted = () => page.evaluate(() => [window.refreshes, performance.now()]);
  const [refreshes, time] = await counted();
  const share = await cpuShare(pid, page, 10000);
  const [laterRefreshes, laterTime] = await counted();
  const perSecond = ((laterRefreshes - refreshes) * 1000) / (laterTime - time);
  await context.close();
  return { share, perSecond };
}

// A whole game left to the aliens (started, then no key until the game
// over, then N), recorded by the runner and watched on the page: at the
// fastest speed, the virtual seconds a real second shows; at 1x, the CPU
// share in play.
async function measureReplay(browser, url, pid) {
  // WebKit's driver here cannot hand the page a file.
  if (harness.Browser === 'webkit') return null;
  const runner = new harness.Runner();
  for (const [poll, key] of [[3, 'space'], [4, 'space'], [16000, 'space'], [16001, 'space'], [16002, 'char:n']]) {
    runner.add(poll, key);
  }
  const recording = runner.record();
  const virtual = Number(/time=([\d.]+)/.exec(runner.replay(recording).output)[1]);
  const watch = async (speed) => {
    const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
    await page.setInputFiles('#watch-recording', recording);
    await page.waitForFunction(() => document.getElementById('start').textContent.includes('to watch'));
    await page.selectOption('#replay-speed', speed);
    await page.click('#start');
    return { context, page };
  };
  try {
    const fast = await watch('max');
    const started = Date.now();
    await fast.page.waitForSelector('body[data-ended="0"]', { timeout: 120000 });
    const seconds = (Date.now() - started) / 1000;
    await fast.context.close();
    console.log(`replay max_speed=${(virtual / seconds).toFixed(0)}x (${virtual.toFixed(1)} virtual s in ${seconds.toFixed(2)} s)`);
    const real = await watch('1');
    // Past the title and the announcement, in play.
    await real.page.waitForTimeout(9000);
    const cpu = await cpuShare(pid, real.page, 10000);
    await real.context.close();
    await measureVideo(browser, url, recording, virtual);
    return cpu;
  } finally {
    runner.remove();
  }
}

// The same game made into a video with Save video: virtual seconds a real
// second from the button to the saved file (the page's restart and its
// codec trial included), and the file's size as the page tells it.
async function measureVideo(browser, url, recording, virtual) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
    await page.setInputFiles('#watch-recording', recording);
    await page.waitForFunction(() => document.getElementById('start').textContent.includes('to watch'));
    if (await page.isDisabled('#save-video')) {
      console.log(`video none (${await page.getAttribute('#save-video', 'title')})`);
      return;
    }
    const started = Date.now();
    await page.click('#save-video');
    await page.waitForFunction(() => /^Saved|could not/.test(document.getElementById('status').textContent), undefined,
      { timeout: 600000, polling: 100 });
    const seconds = (Date.now() - started) / 1000;
    const said = await page.textContent('#status');
    console.log(`video page_speed=${(virtual / seconds).toFixed(1)}x (${virtual.toFixed(1)} virtual s in ${seconds.toFixed(1)} s: ${said})`);
  } finally {
    await context.close();
  }
}

async function main() {
  const missing = harness.missing();
  if (missing) throw new Error(missing);
  downloadSizes();
  const server = await harness.startServer();
  const yardsticks = fs.mkdtempSync(path.join(os.tmpdir(), 'oranger-yardstick-'));
  fs.writeFileSync(path.join(yardsticks, 'index.html'), Yardstick);
  const yardstickServer = await harness.startServer(yardsticks);
  const browser = await harness.launchBrowser();
  const pid = process.pid;
  const latencies = [];
  // The page's CPU shares, set beside its yardsticks' once the page is
  // closed (a WebDriver session of WebKit drives one browser at a time).
  const figures = {};
  try {
    for (let run = 0; run < 5; ++run) {
      const runner = new harness.Runner();
      const context = await browser.newContext({ viewport: { width: 1000, height: 900 } });
      const page = await harness.openGame(context, server.url);
      const title = runner.atPoll(2);
      if ((await harness.waitForPicture(page, [title], harness.Region.Whole, 20000)) !== 0) throw new Error('no title');
      const titleAt = await page.evaluate(() => performance.now());
      if (run === 0) {
        const times = await page.evaluate(() => ({
          ready: Number(document.body.dataset.readyAt),
          first: OrangerBrowser.stats.firstPicture,
        }));
        console.log(`time load_to_start_button_ms=${times.ready.toFixed(0)} load_to_first_picture_ms=${times.first.toFixed(0)} ` +
          `start_to_first_picture_ms=${(times.first - times.ready).toFixed(0)} load_to_title_ms=${titleAt.toFixed(0)}`);
        // The title tune plays on while the title waits for its key.
        await page.waitForTimeout(6000);
        const wait = await cpuShare(pid, page, 10000);
        const size = await page.evaluate(() => {
          const screen = document.getElementById('screen');
          const shown = screen.getBoundingClientRect();
          return { width: screen.width, height: screen.height, cssWidth: shown.width, cssHeight: shown.height };
        });
        figures.wait = wait;
        figures.drawn = new URLSearchParams({ ...size, draw: 1 }).toString();
      }
      await page.keyboard.press('Space');
      runner.add(3, 'space');
      if ((await harness.waitForPicture(page, [runner.atPoll(4)], harness.Region.Whole, 20000)) !== 0) {
        throw new Error('no announcement');
      }
      // The jingle is queued before the announcement polls for its key
      // (some 0.9 s); then a key changes the screen at once.
      await page.waitForTimeout(1500);
      // Then it only polls for its key: the program rests and the page asks
      // for no refreshes.
      if (run === 0) figures.rest = await cpuShare(pid, page, 10000);
      const before = await page.evaluate(() => OrangerBrowser.stats.keyLatencies.length);
      await page.keyboard.press('Space');
      await page.waitForFunction((n) => OrangerBrowser.stats.keyLatencies.length > n, before);
      latencies.push(await page.evaluate(() => OrangerBrowser.stats.keyLatencies.at(-1)));
      if (run === 0) {
        await page.waitForTimeout(1000);
        const start = await page.evaluate(() => ({ ...OrangerBrowser.stats, keyLatencies: [] }));
        const cpu = await cpuShare(pid, page, 10000);
        const end = await page.evaluate(() => OrangerBrowser.stats);
        figures.play = cpu;
        console.log(`frames play_refreshes=${end.refreshes - start.refreshes} presents=${end.presents - start.presents} ` +
          `late=${end.lateFrames - start.lateFrames} (a late frame: a refresh that went by with a changed picture unshown)`);
        console.log(`audio blocks=${end.audioBlocks} short=${end.shortAudioBlocks} lead_ms=${end.soundLeadMs.toFixed(0)} ` +
          '(blocks of 128 samples the speaker had not filled in time; how far ahead of the listener it renders)');
      }
      await context.close();
      runner.remove();
    }
    const replayCpu = await measureReplay(browser, server.url, pid);
    const empty = (await yardstickShare(browser, yardstickServer.url, pid)).share;
    const sound = (await yardstickShare(browser, yardstickServer.url + '?sound=1', pid)).share;
    console.log(`cpu wait_percent=${figures.wait.toFixed(1)} yardstick_percent=${empty.toFixed(1)} ` +
      `sound_output_percent=${sound.toFixed(1)} (the title's key wait, its tune playing over a still picture; ` +
      'an empty refresh loop; a page whose audio output plays silence, without refreshes)');
    console.log(`cpu rest_percent=${figures.rest.toFixed(1)} yardstick_percent=${empty.toFixed(1)} ` +
      '(the first level announcement\'s key wait after its jingle, where the program rests; an empty refresh loop)');
    const drawing = await yardstickShare(browser, yardstickServer.url + '?' + figures.drawn, pid);
    console.log(`cpu play_percent=${figures.play.toFixed(1)} yardstick_percent=${drawing.share.toFixed(1)} ` +
      `yardstick_refreshes_per_second=${drawing.perSecond.toFixed(0)} (play; a 320x200 picture uploaded and drawn every refresh)`);
    if (replayCpu !== null) {
      console.log(`cpu replay_1x_percent=${replayCpu.toFixed(1)} play_percent=${figures.play.toFixed(1)} (a recorded game watched at 1x, in play)`);
    }
    latencies.sort((a, b) => a - b);
    console.log(`latency announcement_key_to_screen_ms median=${latencies[2].toFixed(1)} max=${latencies[4].toFixed(1)} ` +
      `runs=${latencies.map((v) => v.toFixed(1)).join(',')} (refresh ${Period.toFixed(1)} ms)`);
  } finally {
    await browser.close();
    server.stop();
    yardstickServer.stop();
    fs.rmSync(yardsticks, { recursive: true, force: true });
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
