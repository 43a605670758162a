// The game's page served by the board's server: a game played there is
// submitted with the page's button, shows on the board's page, and its Watch
// link replays it; neither page breaches the board's security policy.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const harness = require('./harness');

const skip = harness.missing() || harness.missingBoard() || false;

const shared = harness.sharedBoard(skip);

test('a game played on the board\'s page is submitted, shows on the board and replays from its Watch link',
  { skip }, async () => {
    const context = await shared.browser.newContext({ viewport: { width: 1000, height: 900 } });
    try {
      await harness.notePolicyViolations(context);
      const page = await context.newPage();
      page.on('pageerror', (error) => console.error('page error:', error.message));
      const game = await page.goto(shared.board.url + 'play/');
      assert.match(game.headers()['content-security-policy'], /script-src 'self' 'wasm-unsafe-eval';/);
      await page.waitForSelector('#submit-board:not([hidden])', { timeout: 15000 });
      await page.click('#start');
      // Title, announcement, a moment of play, Esc to the game-over screen,
      // a key for it, then N at the prompt.
      for (const [key, wait] of [['Space', 6000], ['Space', 2000], ['Escape', 1500], ['Space', 1500], ['n', 1500]]) {
        await page.waitForTimeout(wait);
        await page.keyboard.press(key);
      }
      await page.waitForSelector('body[data-ended="0"]', { timeout: 20000 });
      page.once('dialog', (dialog) => dialog.accept('Tester <3'));
      await page.click('#submit-board');
      await page.waitForFunction(() => /^Rank 1 on the board/.test(document.getElementById('status').textContent),
        null, { timeout: 20000 });

      assert.deepEqual(await harness.policyViolations(page), []);

      const board = await page.goto(shared.board.url);
      assert.match(board.headers()['content-security-policy'], /style-src 'self';/);
      assert.match(await page.textContent('table[data-lives="5"]'), /Tester <3/);
      // Its style comes from its stylesheet.
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor), 'rgb(0, 0, 0)');
      assert.deepEqual(await harness.policyViolations(page), []);
      await page.click('table[data-lives="5"] a.watch');
      await page.waitForFunction(() => document.getElementById('start').textContent.includes('to watch the board\'s run'),
        null, { timeout: 15000 });
      await page.selectOption('#replay-speed', 'max');
      await page.click('#start');
      await page.waitForSelector('body[data-ended="0"]', { timeout: 30000 });
      assert.equal(await page.textContent('#status'), 'The replay has ended.');
      assert.deepEqual(await harness.policyViolations(page), []);
    } finally {
      await context.close();
    }
  });
