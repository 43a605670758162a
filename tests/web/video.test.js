// Save video: the page starts anew, renders the run into a WebM file with
// the browser's encoders and goes back. FFmpeg reads the file: it lasts as
// long as the run with the player's rests (each at most 3 s), and holds the
// runner's pictures and sound within the codec's error.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');

const { Runner } = harness;
const { playFromTheTitle } = require('./scenario');
const Ffmpeg = process.env.FFMPEG_BIN;
const Ffprobe = process.env.FFPROBE_BIN;
const StretchPng = process.env.STRETCH_PNG_BIN;
const skip = harness.missing() ||
  ([Ffmpeg, Ffprobe, StretchPng].some((file) => !file || !fs.existsSync(file)) && 'ffmpeg, ffprobe or stretch_png is missing') ||
  false;
const inChromium = skip || (harness.Browser !== 'chromium' && 'this runs in Chromium') || false;

const shared = harness.sharedBrowser(skip);

const VideoSize = { width: 960, height: 720 };
const RestLimit = 3;

// Title and announcement left at once, the ship moved a little, stopped in
// play; the player rested 5 s on the announcement, before poll 4.
const ShortRun = [[3, 'space'], [4, 'space'], [30, 'right'], [31, 'right'], [60, 'space']];
const ShortRunPolls = 300;
const Rest = { poll: 4, seconds: 5 };
// A whole game left to the aliens, then N.
const WholeGame = [[3, 'space'], [4, 'space'], [16000, 'space'], [16001, 'space'], [16002, 'char:n']];

function runnerWith(keys) {
  const runner = new Runner();
  for (const [poll, key] of keys) runner.add(poll, key);
  return runner;
}

function ffmpeg(args) {
  return execFileSync(Ffmpeg, ['-v', 'error', ...args], { maxBuffer: 1 << 28 });
}

function probe(file, entries, stream = 'v:0') {
  return execFileSync(Ffprobe, ['-v', 'error', '-select_streams', stream, '-show_entries', entries, '-of', 'csv=p=0', file],
    { encoding: 'utf8' }).trim();
}

// The video's picture at place `place` of its 60 a second, as RGB bytes.
function videoPicture(file, place) {
  return ffmpeg(['-i', file, '-vf', `fps=60,select=eq(n\\,${place})`, '-frames:v', '1', '-f', 'rawvideo', '-pix_fmt', 'rgb24', '-']);
}

// The runner's picture at virtual time `seconds`, stretched to the video's
// size as the window stretches it, as RGB bytes.
function runnerPicture(runner, seconds) {
  const png = path.join(runner.folder, 'moment.png');
  fs.writeFileSync(png, runner.atTime(seconds));
  return execFileSync(StretchPng, [png, String(VideoSize.width), String(VideoSize.height)], { maxBuffer: 1 << 24 });
}

function psnr(a, b) {
  if (a.length !== b.length || a.length === 0) return 0;
  let squares = 0;
  for (let i = 0; i < a.length; ++i) squares += (a[i] - b[i]) ** 2;
  return squares === 0 ? 99 : 10 * Math.log10((255 * 255 * a.length) / squares);
}

// The video's sound, 48000 samples a second.
function videoSamples(file) {
  const bytes = ffmpeg(['-i', file, '-f', 'f32le', '-ac', '1', '-ar', '48000', '-']);
  return new Float32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4);
}

function signalToNoise(expected, got) {
  let signal = 0;
  let noise = 0;
  for (let i = 0; i < Math.min(expected.length, got.length); ++i) {
    signal += expected[i] ** 2;
    noise += (got[i] - expected[i]) ** 2;
  }
  return 10 * Math.log10(signal / noise);
}

function virtualTime(output) {
  return Number(/time=([\d.]+)/.exec(output)[1]);
}

// A page whose requests are counted, with the recording chosen to be watched.
// The videos it saves reach `saved` (name, bytes) whether or not the engine's
// driver reports downloads (Firefox's does not): the page's download link
// is read as it is clicked.
async function watchOnPage(context, recording, saved = () => {}) {
  await context.exposeBinding('videoSaved', (source, name, dataUrl) => saved(name, Buffer.from(dataUrl.split(',')[1], 'base64')));
  await context.addInitScript(() => {
    const click = HTMLAnchorElement.prototype.click;
    HTMLAnchorElement.prototype.click = function clickAndKeep() {
      if (this.download.endsWith('.webm')) {
        const { download, href } = this;
        fetch(href).then((response) => response.blob()).then((blob) => {
          const reader = new FileReader();
          reader.onload = () => window.videoSaved(download, reader.result);
          reader.readAsDataURL(blob);
        });
      }
      return click.call(this);
    };
  });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  const requested = [];
  page.on('request', (request) => requested.push(new URL(request.url()).pathname));
  await page.goto(shared.server.url);
  await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
  await page.setInputFiles('#watch-recording', recording);
  await page.waitForFunction(() => document.getElementById('start').textContent.includes('to watch'));
  return { page, requested };
}

// Waits until `got()` tells that the page saved its video, or fails with
// what the page said instead.
async function videoSaved(page, got, limit) {
  const deadline = Date.now() + limit;
  for (;;) {
    if (got()) return;
    const said = await page.textContent('#status').catch(() => '');
    if (/could not be made/.test(said)) throw new Error(said);
    if (Date.now() > deadline) throw new Error(`no video after ${limit} ms; the page says: ${said}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

test('Save video of a watched recording: the runner\'s pictures and sound with the rest kept to 3 s, then back to watching',
  { skip }, async (t) => {
    const runner = runnerWith(ShortRun);
    const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
    try {
      const recorded = runner.record(['--until-poll', String(ShortRunPolls)]);
      const withRest = path.join(runner.folder, 'rested.keys');
      fs.writeFileSync(withRest, fs.readFileSync(recorded, 'utf8')
        .replace(/^(# orscore\.hi .*\n)/m, `$1# rest ${Rest.poll} ${Rest.seconds.toFixed(3)}\n`));
      const end = virtualTime(runner.replay(withRest).output);
      const restAt = virtualTime(runner.run(['--until-poll', String(Rest.poll)]).output);

      const file = path.join(runner.folder, 'page.webm');
      let name = null;
      const { page, requested } = await watchOnPage(context, withRest, (savedName, bytes) => {
        fs.writeFileSync(file, bytes);
        name = savedName;
      });
      if (await page.isDisabled('#save-video')) {
        // A browser without WebCodecs says so.
        assert.equal(await page.textContent('#save-video'), 'No videos in this browser');
        assert.match(await page.getAttribute('#save-video', 'title'), /^This browser cannot make videos: .+\.$/);
        t.skip(`${harness.Browser}: ${await page.getAttribute('#save-video', 'title')}`);
        return;
      }
      // The video's code and muxer come only with the button.
      assert.ok(!requested.some((url) => url.endsWith('/video.js')), 'the page loaded its video code at the start');
      const started = Date.now();
      await page.click('#save-video');
      await videoSaved(page, () => name !== null, 120000);
      const seconds = (Date.now() - started) / 1000;
      assert.equal(name, 'rested.webm');
      // Back to watching the recording, with a word on the video.
      await page.waitForFunction(() => document.getElementById('start').textContent.endsWith('to watch rested.keys'),
        undefined, { timeout: 10000 });
      assert.match(await page.textContent('#status'), /^Saved rested\.webm \(\d+\.\d MB, 0:\d\d\)\.$/);

      const duration = end + RestLimit;
      // VP9, or VP8 where the browser encodes VP9 much slower.
      const codecs = `${probe(file, 'stream=codec_name')},${probe(file, 'stream=codec_name', 'a:0')}`;
      assert.match(codecs, /^vp[89],opus$/);
      t.diagnostic(`${harness.Browser}: ${duration.toFixed(2)} s of video (${codecs}) made in ${seconds.toFixed(1)} s, ${fs.statSync(file).size} bytes`);
      assert.equal(probe(file, 'stream=width,height'), `${VideoSize.width},${VideoSize.height}`);
      assert.ok(Math.abs(Number(probe(file, 'format=duration')) - duration) < 0.05,
        `the video lasts ${probe(file, 'format=duration')} s, the run with its rest ${duration.toFixed(3)} s`);

      // Before the rest, on the still picture of the rest, and in play.
      for (const moment of [restAt - 0.5, restAt, end - 0.5]) {
        const place = Math.round((moment + (moment >= restAt ? RestLimit : 0)) * 60);
        const quality = psnr(videoPicture(file, place), runnerPicture(runner, moment));
        t.diagnostic(`the picture at ${moment.toFixed(2)} s: PSNR ${quality.toFixed(1)} dB`);
        assert.ok(quality >= 35, `the picture at ${moment.toFixed(2)} s: PSNR ${quality.toFixed(1)} dB`);
      }
      const stillStart = videoPicture(file, Math.round(restAt * 60) + 1);
      assert.ok(stillStart.equals(videoPicture(file, Math.round((restAt + RestLimit) * 60) - 2)), 'the rest\'s picture changes');

      // The sound: the runner's within the codec's error and in step, the
      // rest's silence in its place (where nothing sounds).
      const wav = harness.wavSamples(runner.soundUntil(end));
      const expected = new Float32Array(wav.length + RestLimit * 48000);
      const restSample = Math.round(restAt * 60) * 800;
      expected.set(wav.subarray(0, restSample));
      expected.set(wav.subarray(restSample), restSample + RestLimit * 48000);
      const got = videoSamples(file);
      assert.ok(Math.abs(got.length - expected.length) < 48000 * 0.05, `${got.length} samples, the runner's ${expected.length}`);
      const snr = signalToNoise(expected, got);
      t.diagnostic(`sound's signal to noise ${snr.toFixed(1)} dB`);
      assert.ok(snr >= 12, `the sound's signal to noise is ${snr.toFixed(1)} dB`);
    } finally {
      await context.close();
      runner.remove();
    }
  });

test('Save video of the game so far asks first, ends the game there and comes back to a fresh page', { skip: inChromium },
  async () => {
    const runner = new Runner();
    const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
    try {
      const page = await harness.openGame(context, shared.server.url);
      await playFromTheTitle(page, runner);
      // Declined: the game goes on.
      page.once('dialog', (dialog) => dialog.dismiss());
      await page.click('#save-video');
      await page.waitForTimeout(500);
      assert.ok(await page.evaluate(() => document.body.classList.contains('playing')), 'the game did not go on');

      page.once('dialog', (dialog) => dialog.accept());
      const [download] = await Promise.all([page.waitForEvent('download', { timeout: 60000 }), page.click('#save-video')]);
      assert.match(download.suggestedFilename(), /^orbit-ranger-\d{8}-\d{6}\.webm$/);
      const file = path.join(runner.folder, 'game.webm');
      await download.saveAs(file);
      await page.waitForFunction(() => /^Click or press a key to start$/.test(document.getElementById('start').textContent),
        undefined, { timeout: 10000 });
      assert.match(await page.textContent('#status'), /^Saved orbit-ranger-\d{8}-\d{6}\.webm/);

      // The game from its start, played past the title into play.
      assert.ok(Number(probe(file, 'format=duration')) > 3, 'the video ends before the game was played');
      const quality = psnr(videoPicture(file, 60), runnerPicture(runner, 1));
      assert.ok(quality >= 35, `the label at 1 s: PSNR ${quality.toFixed(1)} dB`);
    } finally {
      await context.close();
      runner.remove();
    }
  });

test('Cancel stops a video of a whole game and goes back to watching it, with nothing saved', { skip: inChromium }, async () => {
  const runner = runnerWith(WholeGame);
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    const { page } = await watchOnPage(context, runner.record());
    let downloads = 0;
    page.on('download', () => { downloads += 1; });
    await page.click('#save-video');
    await page.waitForFunction(() => document.getElementById('video-progress').value > 0.05, undefined, { timeout: 30000 });
    assert.match(await page.textContent('#video-left'), /^\d+ % · about \d+:\d\d left · \d+\.\d s of video$/);
    await page.click('#cancel-video');
    await page.waitForFunction(() => document.getElementById('start').textContent.endsWith('to watch run.keys'),
      undefined, { timeout: 10000 });
    assert.equal(await page.textContent('#status'), 'The video was cancelled.');
    assert.equal(downloads, 0, 'a cancelled video was saved');
  } finally {
    await context.close();
    runner.remove();
  }
});

test('a browser without WebCodecs says so on the button, which stays off', { skip: inChromium }, async () => {
  const context = await shared.browser.newContext();
  try {
    await context.addInitScript(() => { delete window.VideoEncoder; });
    const page = await context.newPage();
    await page.goto(shared.server.url);
    await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
    await page.click('#start');
    await page.waitForSelector('#save-recording:not([disabled])');
    assert.ok(await page.isDisabled('#save-video'));
    assert.equal(await page.textContent('#save-video'), 'No videos in this browser');
    assert.equal(await page.getAttribute('#save-video', 'title'), 'This browser cannot make videos: it has no WebCodecs.');
  } finally {
    await context.close();
  }
});
