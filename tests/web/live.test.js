// Live runs: a game on the board's page goes live and is watched from the
// board's list in other browser contexts, picture for picture with the
// runner for the same poll; a spectator who joins late catches up; the run
// ends on the board ranked with the runner's score. A desktop run played by
// keys on a virtual X server is watched the same way.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { setTimeout: sleep } = require('node:timers/promises');
const harness = require('./harness');
const { startDisplay } = require('./webkit');

const { Runner, Region } = harness;
const { expectStage } = require('./scenario');
const skip = harness.missing() || harness.missingBoard() ||
  (harness.Browser !== 'chromium' ? 'live runs are watched in Chromium here' : false);
// How long a spectator, a second behind, may take to show a picture.
const FollowLimit = 15000;

const shared = harness.sharedBoard(skip);

async function newPage() {
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  return page;
}

// The player starts a game on the board's page and goes live under `name`.
async function goLive(player, name, { offBoard = false } = {}) {
  await player.goto(shared.board.url + 'play/');
  await player.waitForSelector('#go-live:not([hidden])', { timeout: 15000 });
  await player.click('#start');
  await player.click('#go-live:not([disabled])');
  await player.fill('#live-name', name);
  if (offBoard) await player.check('#live-off-board');
  await player.click('#live-dialog button[value="go"]');
}

// A spectator in a browser context of its own: the board's page, its Watch
// live link for run `id`, and the start.
async function watch(id) {
  const page = await newPage();
  await page.goto(shared.board.url);
  await page.click(`#live tr[data-live-id="${id}"] a.watch-live`);
  await page.waitForFunction(() => /to watch .*live run/.test(document.getElementById('start').textContent),
    null, { timeout: 15000 });
  await page.click('#start');
  return page;
}

// The player's game rests in a key wait, or stands paused: its polls stay
// as they are.
async function restCount(player) {
  return player.evaluate(() => OrangerBrowser.stats.rests);
}
async function waitForRest(player, before) {
  await player.waitForFunction((n) => OrangerBrowser.stats.rests > n, before, { timeout: 15000 });
}

// Every spectator shows the runner's picture before the poll the player's
// game makes next.
async function sameAsRunner(player, spectators, runner, name) {
  const { recording, polls } = await player.evaluate(() => ({ recording: OrangerBrowser.recording(), polls: OrangerBrowser.pollsMade() }));
  runner.script = recording;
  const png = runner.atPoll(polls + 1);
  for (const [i, spectator] of spectators.entries()) {
    await expectStage(spectator, `${name}, spectator ${i + 1}`, png, Region.Whole, FollowLimit);
  }
}

test('a game gone live is watched from the board\'s list picture for picture, caught up on late, and ranked at its end',
  { skip }, async (t) => {
    const runner = new Runner();
    const pages = [];
    try {
      const player = await newPage();
      pages.push(player);
      // Every third batch's answer is lost on its way back: the page sends
      // the lines again, which the board already holds.
      let batches = 0;
      await player.route('**/api/live/*/lines?*', async (route) => {
        const response = await route.fetch();
        if (++batches % 3 === 0) await route.abort('connectionreset');
        else await route.fulfill({ response });
      });
      await goLive(player, 'Live <3');
      const address = await player.waitForFunction(() => document.getElementById('live-address').href || null,
        null, { timeout: 15000 }).then((handle) => handle.jsonValue());
      const id = new URL(address).searchParams.get('live');
      assert.match(id, /^\d+$/);
      assert.equal(new URL(address).pathname, '/play/');

      const first = await watch(id);
      pages.push(first);
      // The title, then its key: the announcement's wait.
      await player.waitForTimeout(3000);
      let rests = await restCount(player);
      await player.keyboard.press('Space');
      await waitForRest(player, rests);
      await sameAsRunner(player, [first], runner, 'the announcement');

      // Play: the ship moves and fires, then the player pauses mid-game.
      await player.keyboard.press('Space');
      for (const key of ['ArrowRight', 'ArrowRight', 'Space', 'ArrowLeft', 'Space', 'ArrowRight']) {
        await player.waitForTimeout(300);
        await player.keyboard.press(key);
      }
      await player.keyboard.press('Pause');
      await player.waitForSelector('body.paused');
      await player.waitForTimeout(300);
      // A spectator who comes now catches up on the game so far.
      const late = await watch(id);
      pages.push(late);
      await sameAsRunner(player, [first, late], runner, 'the paused game');

      // Esc ends the game; a key leaves its game-over screen for the prompt.
      await player.keyboard.press('Pause');
      await player.waitForTimeout(1000);
      await player.keyboard.press('Escape');
      await player.waitForTimeout(1500);
      rests = await restCount(player);
      await player.keyboard.press('Space');
      await waitForRest(player, rests);
      await sameAsRunner(player, [first, late], runner, 'the prompt');

      // N: the farewell ends the run, which the board ranks.
      await player.keyboard.press('n');
      await player.waitForSelector('body[data-ended="0"]', { timeout: 20000 });
      runner.script = await player.evaluate(() => OrangerBrowser.recording());
      const end = runner.atEnd();
      const score = /score=(\d+)/.exec(end.output)[1];
      await player.waitForFunction((s) => document.getElementById('status').textContent === `Rank 1 on the board with ${s} points.`,
        score, { timeout: 20000 });
      for (const [i, spectator] of [first, late].entries()) {
        await expectStage(spectator, `the farewell, spectator ${i + 1}`, end.png, Region.Whole, FollowLimit);
        await spectator.waitForFunction(() => document.getElementById('status').textContent === 'The live run has ended: farewell.',
          null, { timeout: 10000 });
      }
    } finally {
      for (const page of pages) await page.context().close();
      runner.remove();
    }
  });

test('a refused batch stops going live once, saying why, and the game goes on', { skip }, async (t) => {
  const player = await newPage();
  try {
    let refused = 0;
    await player.route('**/api/live/*/lines?*', (route) => {
      refused += 1;
      return route.fulfill({ status: 422, contentType: 'application/json',
        body: JSON.stringify({ error: 'Line 7 is no line of a recording.', ended: 'malformed line' }) });
    });
    const started = player.waitForRequest((request) => request.method() === 'POST' && /\/api\/live\?/.test(request.url()));
    await goLive(player, 'Refused', { offBoard: true });
    assert.match((await started).url(), /[?&]submit=0(&|$)/);
    await player.waitForSelector('#alert:not([hidden])', { timeout: 15000 });
    assert.equal(await player.textContent('#alert'), 'The live stream stopped: Line 7 is no line of a recording.');
    await player.waitForTimeout(1000);
    assert.equal(refused, 1, 'the page sent again after the refusal');
    assert.ok(await player.isHidden('#stop-live'));
    // The game goes on.
    const polls = await player.evaluate(() => OrangerBrowser.pollsMade());
    await player.waitForFunction((n) => OrangerBrowser.pollsMade() > n, polls);
    assert.equal(await player.evaluate(() => document.body.dataset.ended), undefined);
  } finally {
    await player.context().close();
  }
});

const Oranger = process.env.ORANGER_BIN;
const onPath = (name) => (process.env.PATH || '').split(':').some((dir) => fs.existsSync(path.join(dir, name)));
const desktopSkip = skip || (!Oranger || !fs.existsSync(Oranger) ? 'oranger is not built'
  : !onPath('Xvfb') || !onPath('xdotool') ? 'Xvfb or xdotool is missing' : false);

// Live run `id` once the player's game rests (its polls and lines stay put
// for a second) and the recording being kept at `kept` holds those lines:
// its polls and that recording.
async function resting(id, kept) {
  let last = null;
  for (const deadline = Date.now() + 20000; Date.now() < deadline; await sleep(1000)) {
    const run = await (await fetch(`${shared.board.url}api/live/${id}`)).json();
    const text = fs.readFileSync(kept + '.new', 'utf8');
    if (last && run.polls === last.polls && run.lines === last.lines && text.split('\n').length - 1 >= run.lines) {
      return { polls: run.polls, text };
    }
    last = run;
  }
  throw new Error(`live run ${id} did not come to rest`);
}

test('a desktop run gone live, played by keys on a virtual display, is watched picture for picture to its farewell',
  { skip: desktopSkip }, async () => {
    const runner = new Runner();
    // The desktop's game folder: the banks and a fresh high score.
    const desktop = new Runner();
    fs.copyFileSync(path.join(harness.PageDir, 'fresh-orscore.hi'), path.join(desktop.folder, 'orscore.hi'));
    const kept = path.join(desktop.folder, 'run.keys');
    let display = null;
    let game = null;
    let spectator = null;
    try {
      display = await startDisplay();
      const env = { ...process.env, DISPLAY: display.display, SDL_AUDIODRIVER: 'dummy',
        XDG_CONFIG_HOME: path.join(desktop.folder, 'config'), XDG_DATA_HOME: path.join(desktop.folder, 'data') };
      const xdotool = (...args) => execFileSync('xdotool', args, { env, timeout: 20000, encoding: 'utf8' });
      game = spawn(Oranger, ['--live', shared.board.url, '--name', 'Desk', '--record', kept],
        { cwd: desktop.folder, env, stdio: ['ignore', 'pipe', 'inherit'] });
      const ended = new Promise((resolve) => game.once('exit', resolve));
      const [, id, address] = await new Promise((resolve, reject) => {
        let said = '';
        game.stdout.setEncoding('utf8');
        game.stdout.on('data', (text) => {
          said += text;
          const match = /live run (\d+): watch at (\S+)/.exec(said);
          if (match) resolve(match);
        });
        ended.then((code) => reject(new Error(`oranger ended with ${code}: ${said}`)));
      });
      assert.equal(address, `${shared.board.url}play/?live=${id}`);
      xdotool('windowfocus', '--sync', xdotool('search', '--sync', '--name', 'Orbit Ranger').split('\n')[0]);
      spectator = await watch(id);

      // The title, then its key: the announcement's wait.
      await sleep(3000);
      xdotool('key', 'space');
      const announcement = await resting(id, kept);
      runner.script = announcement.text;
      await expectStage(spectator, 'the announcement', runner.atPoll(announcement.polls + 1), Region.Whole, FollowLimit);

      // Play with a shot, Esc ends the game, a key leaves its game-over
      // screen for the prompt, and N: no second game.
      for (const [key, wait] of [['space', 300], ['Right', 300], ['space', 1000], ['Escape', 1500], ['space', 0]]) {
        xdotool('key', key);
        await sleep(wait);
      }
      await resting(id, kept);
      xdotool('key', 'n');
      assert.equal(await Promise.race([ended, sleep(30000, 'still running', { ref: false })]), 0);

      runner.script = fs.readFileSync(kept, 'utf8');
      const end = runner.atEnd();
      assert.match(end.output, / stop=farewell/);
      await expectStage(spectator, 'the farewell', end.png, Region.Whole, FollowLimit);
      await spectator.waitForFunction(() => document.getElementById('status').textContent === 'The live run has ended: farewell.',
        null, { timeout: 10000 });
    } finally {
      if (game && game.exitCode === null && game.signalCode === null) {
        const gone = new Promise((resolve) => game.once('exit', resolve));
        game.kill('SIGKILL');
        await gone;
      }
      if (display) display.stop();
      if (spectator) await spectator.context().close();
      runner.remove();
      desktop.remove();
    }
  });
