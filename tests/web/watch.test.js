// Recordings watched on the page: from the high score their header holds,
// never the stored one, to the end the runner reaches; files that cannot be
// watched are named with their fault and change nothing.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const harness = require('./harness');

const { Runner, Region } = harness;
const { expectStage } = require('./scenario');
const skip = harness.missing() || false;

const shared = harness.sharedBrowser(skip);

// A game with a hit on the first alien (10 points, a new high score), ended
// with Esc, played again with J for a while, then left with N.
const LongGame = [
  [3, 'space'], [4, 'space'], [80, 'space'], [300, 'esc'], [301, 'space'], [302, 'space'], [303, 'char:j'],
  [304, 'space'], [305, 'space'], [400, 'right'], [420, 'space'], [3000, 'esc'], [3001, 'space'], [3002, 'space'],
  [3003, 'char:n'],
];

function runnerWith(keys) {
  const runner = new Runner();
  for (const [poll, key] of keys) runner.add(poll, key);
  return runner;
}

// The high score of the page's stored high-score file.
async function storedHighScore(page) {
  const bytes = await page.evaluate(() => Array.from(Module.FS.readFile('/save/orscore.hi')));
  return bytes[7] | (bytes[8] << 8);
}

async function loadPage(context) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.error('page error:', error.message));
  await page.goto(shared.server.url);
  await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
  return page;
}

// Drops a file on the page as a player's file manager would.
async function dropFile(page, name, text) {
  await page.evaluate(({ name, text }) => {
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], name, { type: 'text/plain' }));
    document.body.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    document.body.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
  }, { name, text });
}

test('a recording chosen while a game runs, watched at max, ends on the runner\'s end and saves no high score',
  { skip }, async (t) => {
    const runner = runnerWith(LongGame);
    const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
    try {
      const recording = runner.record();
      const end = runner.replay(recording);
      assert.match(end.output, /score=10 highScore=10 .* stop=farewell/);
      const page = await harness.openGame(context, shared.server.url);
      await page.waitForSelector('#save-recording:not([disabled])');
      // The program runs once a page: the page starts anew to watch.
      await page.setInputFiles('#watch-recording', recording);
      await page.waitForSelector('#start:not([disabled])', { timeout: 15000 });
      assert.match(await page.textContent('#start'), /to watch run\.keys$/);
      await page.selectOption('#replay-speed', 'max');
      const started = Date.now();
      await page.click('#start');
      await page.waitForSelector('body[data-ended="0"]', { timeout: 60000 });
      const seconds = (Date.now() - started) / 1000;
      const virtual = Number(/time=([\d.]+)/.exec(end.output)[1]);
      t.diagnostic(`${virtual.toFixed(1)} virtual seconds watched in ${seconds.toFixed(2)} s: ${(virtual / seconds).toFixed(0)}x`);
      assert.equal(await page.textContent('#status'), 'The replay has ended.');
      await expectStage(page, 'the recording\'s end', end.png, Region.Whole, 2000);
      assert.equal(await storedHighScore(page), 0, 'the replay saved its high score');
      assert.ok(await page.isDisabled('#save-recording'), 'a replay offers itself as a recording');
    } finally {
      await context.close();
      runner.remove();
    }
  });

test('a run stopped mid-game replays from its own high score to its last picture, sped up by a key', { skip }, async () => {
  const runner = runnerWith(LongGame);
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    // A high score of 10 to store; the recording starts from 0 and stops
    // mid-game, with "HIGH: 0" on its status line.
    runner.run([]);
    const tenPoints = Array.from(fs.readFileSync(`${runner.folder}/orscore.hi`));
    const recording = fs.readFileSync(runner.record(['--until-poll', '200']), 'utf8');
    const last = runner.replay(`${runner.folder}/run.keys`);
    assert.match(last.output, /polls=199 .* score=10 highScore=0 .* stop=poll/);

    const page = await loadPage(context);
    await page.evaluate(async (bytes) => {
      await OrangerBrowser.storeHighScore(Uint8Array.from(bytes));
      Module.FS.writeFile('/game/orscore.hi', Uint8Array.from(bytes));
    }, tenPoints);
    await dropFile(page, 'mid-game.keys', recording);
    await page.waitForFunction(() => document.getElementById('start').textContent.endsWith('to watch mid-game.keys'));
    await page.click('#start');
    await page.waitForSelector('body[data-sound]', { timeout: 5000 });
    // The player's keys stay out of the game; 0 is the fastest speed.
    await page.keyboard.press('Escape');
    await page.keyboard.press('0');
    assert.equal(await page.inputValue('#replay-speed'), 'max');
    await page.waitForSelector('body[data-ended="0"]', { timeout: 30000 });
    assert.equal(await page.textContent('#status'), 'The replay has ended.');
    await expectStage(page, 'the last recorded picture', last.png, Region.Whole, 2000);
    assert.equal(await storedHighScore(page), 10, 'the stored high score changed');
  } finally {
    await context.close();
    runner.remove();
  }
});

test('a file that cannot be watched is named with its line and fault, and nothing starts', { skip }, async () => {
  const runner = runnerWith(LongGame);
  const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
  try {
    const recording = fs.readFileSync(runner.record(['--until-poll', '100']), 'utf8');
    const cases = [
      { name: 'old.keys', text: recording.replace(/^# version .*$/m, '# version 0.9'),
        fault: /^old\.keys cannot be watched: line 2: recorded by version 0\.9, this is [\d.]+\.$/ },
      { name: 'broken.keys', text: recording.replace(/^poll 4 space$/m, 'poll four space'),
        fault: /^broken\.keys cannot be watched: line 6: .+\.$/ },
      { name: 'title.png', text: fs.readFileSync(`${harness.PageDir}/icon-192.png`).toString('latin1'),
        fault: /^title\.png cannot be watched: line 1: it does not begin with "# Orbit Ranger recording", so it is no recording of this game\.$/ },
    ];
    const page = await loadPage(context);
    const startText = await page.textContent('#start');
    for (const [i, c] of cases.entries()) {
      // Chosen, and dropped.
      if (i % 2 === 0) await page.setInputFiles('#watch-recording', { name: c.name, mimeType: 'text/plain', buffer: Buffer.from(c.text, 'latin1') });
      else await dropFile(page, c.name, c.text);
      await page.waitForSelector('#alert:not([hidden])');
      assert.match(await page.textContent('#alert'), c.fault);
      assert.equal(await page.textContent('#start'), startText, `${c.name} changed the start button`);
      assert.ok(await page.isHidden('#speed'), `${c.name} showed the speed control`);
      await page.evaluate(() => { document.getElementById('alert').hidden = true; });
    }
    // The page plays as before.
    await page.click('#start');
    await page.waitForSelector('#save-recording:not([disabled])');
    assert.equal(await page.evaluate(() => document.body.dataset.watching), undefined);
  } finally {
    await context.close();
    runner.remove();
  }
});
