// The game's page in a real browser, played with real key events: at every
// stage the canvas, brought back to the program's picture size, must equal
// the headless runner's picture at the same point of the program.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const harness = require('./harness');

const { Runner, Region, waitForPicture, openGame } = harness;
const {
  TitlePoll, TitleKeyPoll, AnnouncementPoll, PlayPoll, Keyboard, expectStage, playFromTheTitle, playLabelToFarewell,
} = require('./scenario');
const skip = harness.missing() || false;

const shared = harness.sharedBrowser(skip);

// The stored high score of a high-score file: its first payload word.
function storedHighScore(bytes) {
  return bytes.length === 17 ? bytes[7] | (bytes[8] << 8) : -1;
}

async function highScoreFile(page) {
  return page.evaluate(() => Array.from(Module.FS.readFile('/save/orscore.hi')));
}

test('plays from the label to the farewell showing what the runner shows', { skip }, async (t) => {
  const runner = new Runner();
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    const page = await playLabelToFarewell(async () => {
      const started = await openGame(context, shared.server.url);
      // Which of the speaker's two paths this engine takes here.
      await started.waitForSelector('body[data-sound]', { timeout: 5000 });
      const sound = await started.evaluate(() => document.body.dataset.sound);
      t.diagnostic(`${harness.Browser}: sound output ${sound === 'on' ? 'through the audio worklet' : 'missing, the silent path'}`);
      assert.equal(await started.isVisible('[data-key="right"]'), false, 'touch controls shown without a touch screen');
      return started;
    }, runner, Keyboard);
    assert.ok(await page.isVisible('#restart'), 'no button to start again');
    assert.equal(storedHighScore(await highScoreFile(page)), 0, 'a game of 0 points saved a high score');
    // Downloads are looked at in one engine: the recording is the page's.
    if (harness.Browser === 'chromium') await expectSavedRecordingReplays(page, runner);
  } finally {
    await context.close();
    runner.remove();
  }
});

// The game saved with the button replays in the runner to the page's end:
// the polls and reason of its end line, the farewell the page showed.
async function expectSavedRecordingReplays(page, runner) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#save-recording')]);
  assert.match(download.suggestedFilename(), /^orbit-ranger-\d{8}-\d{6}\.keys$/);
  const file = path.join(runner.folder, 'page.keys');
  await download.saveAs(file);
  const recording = fs.readFileSync(file, 'utf8');
  assert.match(recording, /^# Orbit Ranger recording\n# version [^\n]+\n# date [^\n]+\n# orscore\.hi fd/);
  const [, polls] = recording.match(/\n# end (\d+) farewell\n$/) || [];
  assert.ok(polls, `the recording has no farewell end: ${recording.slice(-80)}`);
  const replay = runner.replay(file);
  assert.match(replay.output, new RegExp(`^polls=${polls} .* score=0 highScore=0 .* stop=farewell\n$`, 'm'));
  const end = runner.atEnd();
  assert.ok(replay.png.equals(end.png), 'the replay ends on another picture than the page');
}

// The left edge of the first wave's alien on the page, in rows 10..49.
function alienLeft(page) {
  return harness.leftEdge(page, [10, 50], [10, 50]);
}

test('a scored game\'s high score survives a reload, and the reset button sets it to 0', { skip }, async () => {
  const runner = new Runner();
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    let page = await openGame(context, shared.server.url);
    await playFromTheTitle(page, runner);

    // From the ship's start, a shot fired with the alien's left edge at
    // 69..109 hits it: fire when it is seen near 89.
    runner.add(80, 'space');
    const hit = runner.atPoll(140);
    let scored = false;
    for (let attempt = 0; attempt < 3 && !scored; ++attempt) {
      const deadline = Date.now() + 20000;
      let x = null;
      while (Date.now() < deadline) {
        x = await alienLeft(page);
        if (x !== null && x >= 84 && x <= 94) break;
      }
      assert.ok(x !== null && x >= 84 && x <= 94, 'the alien was not seen coming to x 89');
      await page.keyboard.press('Space');
      scored = (await waitForPicture(page, [hit], Region.StatusLine, 2000)) === 0;
    }
    assert.ok(scored, 'no shot hit the first alien');

    // Congratulation and the new high score, then the prompt and the end.
    await page.keyboard.press('Escape');
    await page.waitForTimeout(300);
    await page.keyboard.press('Space');
    await page.waitForTimeout(300);
    await page.keyboard.press('n');
    await page.waitForSelector('body[data-ended="0"]', { timeout: 20000 });
    await page.waitForFunction(() => true);
    assert.equal(storedHighScore(await highScoreFile(page)), 10);

    await page.reload();
    await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
    assert.equal(storedHighScore(await highScoreFile(page)), 10, 'the high score did not survive the reload');
    assert.equal(await page.evaluate(() => Module.FS.readFile('/game/orscore.hi')[7]), 10);

    page.once('dialog', (dialog) => dialog.accept());
    await page.click('#reset');
    await page.waitForFunction(() => document.getElementById('status').textContent !== '');
    await page.reload();
    await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
    assert.equal(storedHighScore(await highScoreFile(page)), 0, 'the reset did not last');
  } finally {
    await context.close();
    runner.remove();
  }
});

test('a missing bank shows the fatal report until a key ends the program', { skip }, async () => {
  const runner = new Runner('alien.grh');
  // No offline copy, which would fetch the bank past the route.
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 }, serviceWorkers: 'block' });
  try {
    await context.route('**/alien.grh', (route) => route.fulfill({ status: 404, body: '' }));
    const report = runner.atEnd();
    assert.match(report.output, /fatal/);
    const page = await openGame(context, shared.server.url);
    // Past the title, where the banks are loaded.
    await page.waitForTimeout(1500);
    await page.keyboard.press('Space');
    await page.waitForTimeout(500);
    await page.keyboard.press('Space');
    await expectStage(page, 'fatal report', report.png, Region.Whole);
    await page.keyboard.press('Space');
    await page.waitForSelector('body[data-ended="1"]', { timeout: 10000 });
  } finally {
    await context.close();
    runner.remove();
  }
});

// Records what the page's speaker plays from now on, 48000 samples a second.
async function tapSpeaker(page) {
  await page.waitForFunction(() => OrangerBrowser.audio().node !== null);
  await page.evaluate(async () => {
    const { context, node } = OrangerBrowser.audio();
    const code = `registerProcessor('tap', class extends AudioWorkletProcessor {
      process(inputs) { if (inputs[0][0]) this.port.postMessage(inputs[0][0].slice(0)); return true; }
    });`;
    await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
    const tap = new AudioWorkletNode(context, 'tap', { numberOfInputs: 1, numberOfOutputs: 1 });
    const mute = new GainNode(context, { gain: 0 });
    window.tapped = [];
    tap.port.onmessage = (event) => window.tapped.push(event.data);
    node.connect(tap).connect(mute).connect(context.destination);
  });
}

test('without sound output the game plays silently in the runner\'s time', { skip }, async () => {
  const runner = new Runner();
  const context = await shared.browser.newContext();
  try {
    const page = await openGame(context, shared.server.url, { withoutAudio: true });
    await page.waitForSelector('body[data-sound="off"]', { timeout: 5000 });
    // The title tune's strings and the waits between them pass in real time.
    await playFromTheTitle(page, runner);
  } finally {
    await context.close();
    runner.remove();
  }
});

// A page whose thread is held up now and then (a slow device, a busy moment)
// renders the sound further ahead: no tone breaks.
for (const { name, holdUp } of [
  { name: 'steadily', holdUp: null },
  { name: 'with the page held up for 100 ms every 400 ms', holdUp: { ms: 100, every: 400 } },
]) {
  test(`the speaker plays the title tune with the runner's tone lengths ${name}`, { skip }, async (t) => {
    const runner = new Runner();
    const context = await shared.browser.newContext();
    try {
      const page = await openGame(context, shared.server.url, { holdUp });
      await page.waitForSelector('body[data-sound]', { timeout: 5000 });
      if (harness.Browser === 'firefox' && await page.locator('body[data-sound="off"]').count() > 0) {
        t.skip('Firefox has no sound output on this machine');
        return;
      }
      assert.equal(await page.evaluate(() => OrangerBrowser.audio().context.sampleRate), 48000);
      await tapSpeaker(page);
      await page.waitForTimeout(7000);
      const tapped = await page.evaluate(() => {
        const all = [];
        for (const block of window.tapped) all.push(...block);
        return all;
      });
      const played = harness.soundingRuns(Float64Array.from(tapped));
      const expected = harness.soundingRuns(harness.wavSamples(runner.soundUntil(12)));
      assert.ok(played.length >= 20, `only ${played.length} tones were heard`);
      // Every tone lasts as long as the runner's, to a sample either way for
      // where the tick grid falls, and no pause between two is shorter: a
      // pause can only grow, when the program reaches its next string late in
      // real time. (The last tone heard may go on after the tap's end.)
      const heard = played.length - 1;
      assert.ok(expected.length >= heard, `${heard} tones were heard, the runner plays ${expected.length}`);
      for (let i = 0; i < heard; ++i) {
        const [start, end] = played[i];
        const [wantedStart, wantedEnd] = expected[i];
        assert.ok(Math.abs((end - start) - (wantedEnd - wantedStart)) <= 1,
          `tone ${i} lasts ${end - start} samples, the runner's ${wantedEnd - wantedStart}`);
        if (i === 0) continue;
        const pause = start - played[i - 1][1];
        const wantedPause = wantedStart - expected[i - 1][1];
        assert.ok(pause >= wantedPause - 1, `the pause before tone ${i} is ${pause} samples, the runner's ${wantedPause}`);
      }
      // The tune plays on over the still title without display refreshes.
      const [refreshes, blocks] = await page.evaluate(() => [OrangerBrowser.stats.refreshes, window.tapped.length]);
      await page.waitForTimeout(300);
      const [laterRefreshes, laterBlocks] = await page.evaluate(() => [OrangerBrowser.stats.refreshes, window.tapped.length]);
      assert.equal(laterRefreshes, refreshes, 'the page refreshed over a still picture');
      assert.ok(laterBlocks > blocks, 'the sound stopped');
    } finally {
      await context.close();
      runner.remove();
    }
  });
}

// A standard-mapping pad whose buttons the test holds, in place of the
// browser's own.
async function fakePad(page) {
  await page.evaluate(() => {
    const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
    window.padButtons = buttons;
    navigator.getGamepads = () => [{ index: 0, mapping: 'standard', buttons }];
    window.dispatchEvent(new Event('gamepadconnected'));
  });
}

async function holdPadButton(page, index, ms) {
  await page.evaluate((i) => { window.padButtons[i].pressed = true; }, index);
  await page.waitForTimeout(ms);
  await page.evaluate((i) => { window.padButtons[i].pressed = false; }, index);
}

test('a pad known before the start leaves the title and moves the ship; a hidden page stands still', { skip }, async () => {
  const runner = new Runner();
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    const page = await openGame(context, shared.server.url, { beforeStart: fakePad });
    await expectStage(page, 'title', runner.atPoll(TitlePoll), Region.Whole);
    // The bottom button (standard index 0) is the fire key, which leaves
    // the title and the announcement.
    runner.add(TitleKeyPoll, 'space');
    await holdPadButton(page, 0, 50);
    await expectStage(page, 'announcement', runner.atPoll(AnnouncementPoll), Region.Whole);
    runner.add(AnnouncementPoll, 'space');
    await holdPadButton(page, 0, 50);
    await expectStage(page, 'play screen', runner.atPoll(PlayPoll), Region.OutsideAlienBand);

    // A short press of the D-pad's right (standard index 15) is one step.
    runner.add(10, 'right');
    await holdPadButton(page, 15, 50);
    await expectStage(page, 'ship one step right', runner.atPoll(12), Region.OutsideAlienBand);

    // While the page is hidden the program stops: the alien stays put.
    const picture = () => page.evaluate(() => Array.from(OrangerBrowser.shownPicture().rgba.subarray(0, 320 * 50 * 4)));
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(200);
    const hidden = await picture();
    await page.waitForTimeout(1000);
    assert.deepEqual(await picture(), hidden, 'the alien moved while the page was hidden');
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForTimeout(1000);
    assert.notDeepEqual(await picture(), hidden, 'the alien did not move on after the page came back');
  } finally {
    await context.close();
    runner.remove();
  }
});
