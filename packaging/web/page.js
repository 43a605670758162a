// The page around the game: loads the program and says in one sentence what
// keeps it from starting; the start button that lets the browser play sound;
// the reset of the high score, fullscreen and touch controls, and the button
// to start again once the program has ended.
'use strict';

(() => {
  const startButton = document.getElementById('start');
  const restartButton = document.getElementById('restart');
  const resetButton = document.getElementById('reset');
  const saveButton = document.getElementById('save-recording');
  const fullscreenButton = document.getElementById('fullscreen');
  const touchButton = document.getElementById('touch');
  const status = document.getElementById('status');
  const alert = document.getElementById('alert');
  const stage = document.getElementById('stage');
  const box = document.getElementById('box');
  let freshHighScore = null;
  let started = false;

  function say(text) {
    status.textContent = text;
  }

  // What keeps the game from starting, or lasts while it plays (storage).
  function warn(text) {
    alert.textContent = text;
    alert.hidden = false;
  }

  function cannotStart(text) {
    warn(text);
    startButton.textContent = 'The game cannot start';
    document.body.dataset.failed = 'true';
  }

  // What the program needs of the browser, by what it is called; the first
  // one missing, or null.
  function missingFeature() {
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') return 'WebAssembly';
    if (typeof fetch !== 'function' || typeof Promise !== 'function') return 'fetch';
    if (typeof TextEncoder !== 'function' || !TextEncoder.prototype.encodeInto) return 'TextEncoder.encodeInto';
    if (typeof requestAnimationFrame !== 'function') return 'requestAnimationFrame';
    return null;
  }

  // The first click, tap or key only starts the game: browsers allow sound
  // only from a player's action, and the game's own first key must not be
  // eaten.
  async function start(event) {
    if (started || startButton.disabled) return;
    started = true;
    event.preventDefault();
    event.stopImmediatePropagation();
    window.removeEventListener('keydown', start, true);
    box.removeEventListener('click', start);
    startButton.hidden = true;
    const sound = await OrangerBrowser.startSpeaker();
    document.body.dataset.sound = sound ? 'on' : 'off';
    say(sound ? '' : 'No sound output: playing silently.');
    document.body.classList.add('playing');
    OrangerTouch.attach(stage, box);
    OrangerBrowser.run({ canvasBox: box, fullscreen: stage, ended });
    saveButton.disabled = false;
  }

  // orbit-ranger-YYYYMMDD-HHMMSS.keys, in the player's local time.
  function recordingName(date) {
    const two = (n) => String(n).padStart(2, '0');
    const day = `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
    return `orbit-ranger-${day}-${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}.keys`;
  }

  // Downloads the game so far, or the whole game once it has ended, in the
  // form of the desktop's recordings.
  function saveRecording() {
    // Keys go to the game, not to this button.
    saveButton.blur();
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([OrangerBrowser.recording()], { type: 'text/plain' }));
    link.download = recordingName(new Date());
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function ended(exitStatus, reason) {
    document.body.classList.remove('playing');
    document.body.dataset.ended = String(exitStatus);
    say(exitStatus === 0 ? 'The game has ended.' : 'The game stopped' + (reason ? ': ' + reason : '.'));
    restartButton.hidden = false;
    restartButton.focus();
  }

  // Without the program the stored high score goes with the whole store,
  // which the next load fills with a fresh one.
  function forgetStoredHighScore() {
    return new Promise((resolve, reject) => {
      const request = indexedDB.deleteDatabase(OrangerBrowser.SaveFolder);
      request.onsuccess = resolve;
      request.onerror = () => reject(request.error);
      request.onblocked = resolve;
    });
  }

  async function reset() {
    // Keys go to the game, not to this button.
    resetButton.blur();
    if (!window.confirm('Reset the stored high score to 0?')) return;
    try {
      if (freshHighScore) {
        Module.FS.writeFile('/game/orscore.hi', freshHighScore);
        await OrangerBrowser.storeHighScore(freshHighScore);
      } else {
        await forgetStoredHighScore();
      }
      say('The high score is 0 again.');
    } catch (error) {
      say('The high score could not be reset: ' + error);
    }
  }

  function showTouchControls(shown) {
    document.body.classList.toggle('touch', shown);
    touchButton.setAttribute('aria-pressed', String(shown));
  }

  async function ready() {
    try {
      freshHighScore = await OrangerBrowser.prepareFiles();
    } catch (error) {
      cannotStart(String(error.message || error));
      return;
    }
    document.body.dataset.readyAt = String(performance.now());
    startButton.disabled = false;
    startButton.textContent = OrangerTouch.isTouchScreen() ? 'Tap to start' : 'Click or press a key to start';
    startButton.focus();
    startButton.addEventListener('click', start);
    box.addEventListener('click', start);
    window.addEventListener('keydown', start, true);
    restartButton.addEventListener('click', () => window.location.reload());
    saveButton.addEventListener('click', saveRecording);
  }

  // Loads the program: its script, which fetches its code. A fault on the
  // way is named on the page.
  function load() {
    const missing = missingFeature();
    if (missing) {
      cannotStart(`This browser is too old for the game: it has no ${missing}.`);
      return;
    }
    window.Module = OrangerBrowser.module({
      ready,
      failed: cannotStart,
      storageLost: () => warn('The browser\'s storage is not available: the high score lasts for this page only.'),
    });
    const script = document.createElement('script');
    script.src = 'oranger.js';
    script.onerror = () => cannotStart('The game\'s file oranger.js could not be loaded.');
    document.body.appendChild(script);
  }

  // The page's own buttons work whether or not the game could start.
  resetButton.addEventListener('click', reset);
  fullscreenButton.addEventListener('click', () => {
    fullscreenButton.blur();
    OrangerBrowser.toggleFullscreen(stage);
  });
  touchButton.addEventListener('click', () => {
    touchButton.blur();
    showTouchControls(!document.body.classList.contains('touch'));
  });
  showTouchControls(OrangerTouch.isTouchScreen());
  if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('service-worker.js').catch((error) => console.warn('no offline copy:', error));
  }
  load();
})();
