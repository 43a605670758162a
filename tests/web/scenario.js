// The stages of the game that the page's tests walk through, equal to the
// headless runner's pictures at each, played by any kind of input: the
// keyboard, or taps on the touch controls.
'use strict';

const assert = require('node:assert/strict');
const { Region, waitForPicture } = require('./harness');

// The runner's key polls: 1 reads the intro's key, 2 and on come before the
// title tune's strings, then the announcement's wait, then one per main tick
// of play (the first wave's alien is drawn at x = poll - 5 there).
const TitlePoll = 2;
const TitleKeyPoll = 3;
const AnnouncementPoll = 4;
const PlayPoll = 6;
const StageLimit = 20000;

async function expectStage(page, name, pngs, region, limit = StageLimit) {
  const differing = await waitForPicture(page, Array.isArray(pngs) ? pngs : [pngs], region, limit);
  assert.equal(differing, 0, `${name}: ${differing} pixels differ from the runner's`);
}

// The keys the stages take: as the keyboard types them, as the touch
// controls do, and as the runner's key script writes them.
const Space = { keyboard: 'Space', touch: '#box', script: 'space' };
const Escape = { keyboard: 'Escape', touch: '[data-key="esc"]', script: 'esc' };
const Right = { keyboard: 'ArrowRight', touch: '[data-key="right"]', script: 'right' };
const No = { keyboard: 'n', touch: '[data-key="n"]', script: 'char:n' };

// Keys typed on the keyboard, or tapped on the touch controls.
const Keyboard = { press: (page, key) => page.keyboard.press(key.keyboard) };
const Taps = { press: (page, key) => page.tap(key.touch) };

// Presses `keys` in the page by `input` and adds them to the runner's
// script at the polls from `firstPoll` on, one poll each.
async function type(page, runner, input, keys, firstPoll) {
  for (const [i, key] of keys.entries()) {
    runner.add(firstPoll + i, key.script);
    await input.press(page, key);
    await page.waitForTimeout(40);
  }
}

// The runner's label at each step of its fade (the same for every fresh
// runner: made once).
let labelSteps = null;

function labelPictures(runner) {
  if (labelSteps) return labelSteps;
  const steps = [];
  for (let ms = 100; ms < 2600; ms += 40) {
    const png = runner.atTime(ms / 1000);
    if (steps.length === 0 || !steps[steps.length - 1].equals(png)) steps.push(png);
  }
  labelSteps = steps;
  return steps;
}

// Once its jingle has played, the announcement only polls for its key: the
// program rests and the page asks for no display refreshes until a key.
async function expectRest(page) {
  await page.waitForFunction(() => OrangerBrowser.stats.rests > 0, undefined, { timeout: 10000 });
  // (A refresh asked for before the rest began may still come.)
  await page.waitForTimeout(100);
  const refreshes = await page.evaluate(() => OrangerBrowser.stats.refreshes);
  await page.waitForTimeout(300);
  assert.equal(await page.evaluate(() => OrangerBrowser.stats.refreshes), refreshes, 'the page refreshed while the game rested');
}

async function playFromTheTitle(page, runner, input = Keyboard) {
  await expectStage(page, 'title', runner.atPoll(TitlePoll), Region.Whole);
  await type(page, runner, input, [Space], TitleKeyPoll);
  await expectStage(page, 'announcement', runner.atPoll(AnnouncementPoll), Region.Whole);
  await expectRest(page);
  await type(page, runner, input, [Space], AnnouncementPoll);
  await expectStage(page, 'play screen', runner.atPoll(PlayPoll), Region.OutsideAlienBand);
}

// From the label's fade to the farewell: the ship to the right edge, the
// game ended, its game-over screen and prompt, and "N". `start()` starts the
// game on the page and gives the page.
async function playLabelToFarewell(start, runner, input) {
  const label = labelPictures(runner);
  const page = await start();
  await expectStage(page, 'label', label, Region.Whole, 10000);
  await playFromTheTitle(page, runner, input);

  // 28 steps take the ship from 139 to the right edge.
  await type(page, runner, input, Array(28).fill(Right), 10);
  await expectStage(page, 'ship at the right edge', runner.atPoll(40), Region.OutsideAlienBand);

  // The lettering lies wholly in rows 50..140, over the field the same
  // keys left in both.
  await type(page, runner, input, [Escape], 60);
  await expectStage(page, 'game over', runner.atPoll(61), Region.OutsideAlienBand);
  await type(page, runner, input, [Space], 61);
  await expectStage(page, 'prompt', runner.atPoll(62), Region.Whole);

  await type(page, runner, input, [No], 62);
  const farewell = runner.atEnd();
  assert.match(farewell.output, / stop=farewell/);
  await expectStage(page, 'farewell', farewell.png, Region.Whole, 10000);
  await page.waitForSelector('body[data-ended="0"]', { timeout: 10000 });
  return page;
}

module.exports = {
  TitlePoll, TitleKeyPoll, AnnouncementPoll, PlayPoll, Keyboard, Taps, expectStage, playFromTheTitle, playLabelToFarewell,
};


