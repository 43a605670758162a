// The page on a phone's touch screen (Chromium's touch emulation): the game
// played by taps alone, held and several fingers on the controls.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const harness = require('./harness');
const { Runner, openGame } = harness;
const { Taps, playFromTheTitle, playLabelToFarewell } = require('./scenario');

const skip = harness.missing() || (harness.Browser !== 'chromium' && 'touch emulation is Chromium\'s') || false;

const Phone = { hasTouch: true, isMobile: true, deviceScaleFactor: 3 };
const Portrait = { width: 390, height: 844 };
const Landscape = { width: 844, height: 390 };

const shared = harness.sharedBrowser(skip);

// The picture is whole, 4:3, as large as the screen allows beside or below
// the controls, each of which a finger can hit.
async function expectFittingLayout(page, name, viewport) {
  await page.waitForSelector('body.playing');
  const { box, controls } = await page.evaluate(() => {
    const rect = (element) => element.getBoundingClientRect().toJSON();
    return {
      box: rect(document.getElementById('box')),
      controls: [...document.querySelectorAll('[data-key]')].map(rect),
    };
  });
  assert.ok(Math.abs(box.width / box.height - 4 / 3) < 0.01, `the picture is ${box.width}x${box.height}`);
  if (name === 'portrait') assert.ok(box.width >= viewport.width - 1, `the picture is ${box.width} wide`);
  else assert.ok(box.height >= viewport.height - 60, `the picture is ${box.height} high`);
  for (const control of controls) {
    assert.ok(control.width >= 48 && control.height >= 48, `a control of ${control.width}x${control.height}`);
    const overlaps = control.left < box.right && box.left < control.right && control.top < box.bottom && box.top < control.bottom;
    assert.ok(!overlaps, 'a control covers the picture');
    assert.ok(control.right <= viewport.width && control.left >= 0, 'a control is off the screen');
  }
}

for (const [name, viewport] of [['portrait', Portrait], ['landscape', Landscape]]) {
  test(`taps alone play the whole game in ${name}, the picture whole beside the controls`, { skip }, async () => {
    const runner = new Runner();
    const context = await shared.browser.newContext({ ...Phone, viewport });
    try {
      await playLabelToFarewell(async () => {
        const page = await openGame(context, shared.server.url, { touch: true });
        await expectFittingLayout(page, name, viewport);
        return page;
      }, runner, Taps);
    } finally {
      await context.close();
      runner.remove();
    }
  });
}

// The left edge of the ship, in rows 160..198.
function shipLeft(page) {
  return harness.leftEdge(page, [160, 199], [0, 200]);
}

// Fingers on the page through the browser's own touch events: `points` are
// the fingers, by id, each on an element's middle: those down after a
// touchStart, those lifted by a touchEnd.
async function touch(cdp, page, type, points) {
  const touchPoints = [];
  for (const [id, selector] of points) {
    const box = await page.locator(selector).boundingBox();
    touchPoints.push({ id, x: box.x + box.width / 2, y: box.y + box.height / 2 });
  }
  await cdp.send('Input.dispatchTouchEvent', { type, touchPoints });
}

async function settledShipLeft(page) {
  await page.waitForTimeout(700);
  return shipLeft(page);
}

test('a held direction repeats as the pad\'s does, and fire works while moving', { skip }, async () => {
  const runner = new Runner();
  const context = await shared.browser.newContext({ ...Phone, viewport: Landscape });
  try {
    const page = await openGame(context, shared.server.url, { touch: true });
    await playFromTheTitle(page, runner, Taps);
    const cdp = await context.newCDPSession(page);

    // One tap is one step.
    const start = await settledShipLeft(page);
    await page.tap('[data-key="right"]');
    const step = (await settledShipLeft(page)) - start;
    assert.ok(step > 0, 'a tap on the right control did not move the ship');

    // Held for a second: a step at once, the first repeat after 250 ms, then
    // one every 40 ms. A refresh that comes late on a busy machine drops the
    // repeats it missed, as it should: a few steps may be missing, while a
    // wrong delay or period would be off by more.
    // How long it was held is timed where the page saw the touches: the
    // test's own clock would add the time the touches take to arrive.
    const before = start + step;
    await page.evaluate(() => {
      window.touchTimes = [];
      for (const type of ['pointerdown', 'pointerup']) {
        document.addEventListener(type, (event) => window.touchTimes.push(event.timeStamp), { capture: true, once: true });
      }
    });
    await touch(cdp, page, 'touchStart', [[1, '[data-key="right"]']]);
    await page.waitForTimeout(1000);
    await touch(cdp, page, 'touchEnd', [[1, '[data-key="right"]']]);
    const held = await page.evaluate(() => window.touchTimes[1] - window.touchTimes[0]);
    const steps = ((await settledShipLeft(page)) - before) / step;
    const expected = 1 + Math.floor((held - 250) / 40) + 1;
    assert.ok(Math.abs(steps - expected) <= 3, `${steps} steps in ${held.toFixed(0)} ms held, not about ${expected}`);

    // Left held with one finger, fire tapped with another meanwhile: the
    // ship moves on and the shot flies (its beams rise above the ship).
    const moving = await settledShipLeft(page);
    await touch(cdp, page, 'touchStart', [[1, '[data-key="left"]']]);
    await page.waitForTimeout(400);
    await touch(cdp, page, 'touchStart', [[1, '[data-key="left"]'], [2, '[data-key="space"]']]);
    // The beams: strokes of five pixels rising in two columns above the
    // ship, each shown for at least a frame (a star is one pixel).
    const beams = page.evaluate((shipX) => new Promise((resolve) => {
      const deadline = performance.now() + 1500;
      const look = () => {
        const { width, height, rgba } = OrangerBrowser.shownPicture({ top: 60, rows: 90 });
        for (let x = Math.max(0, shipX - 10); x < Math.min(width, shipX + 50); ++x) {
          let run = 0;
          for (let y = 0; y < height; ++y) {
            const i = (y * width + x) * 4;
            run = rgba[i] + rgba[i + 1] + rgba[i + 2] > 0 ? run + 1 : 0;
            if (run >= 4) return resolve(true);
          }
        }
        if (performance.now() > deadline) resolve(false);
        else requestAnimationFrame(look);
      };
      look();
    }), await shipLeft(page));
    await page.waitForTimeout(100);
    await touch(cdp, page, 'touchEnd', [[2, '[data-key="space"]']]);
    await page.waitForTimeout(800);
    await touch(cdp, page, 'touchEnd', [[1, '[data-key="left"]']]);
    assert.ok(await beams, 'no shot flew while the ship moved');
    // About 5 steps before the fire, some during the shot's flight (the
    // keyboard buffer takes 15 keys while the game polls less often), and
    // about 20 in the 800 ms after it: left kept going.
    const moved = (moving - (await settledShipLeft(page))) / step;
    assert.ok(moved >= 20, `the ship moved ${moved} steps left while held for 1.3 s with fire pressed meanwhile`);
  } finally {
    await context.close();
    runner.remove();
  }
});
