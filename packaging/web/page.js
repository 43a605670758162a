// The page around the game: loads the program and says in one sentence what
// keeps it from starting; the start button that lets the browser play sound;
// the reset of the high score, fullscreen and touch controls, the button to
// start again once the program has ended, recordings saved and watched,
// videos made of them (save_video.js), and runs going live and watched live
// at the board (go_live.js, watch_live.js).
'use strict';

(() => {
  const startButton = document.getElementById('start');
  const restartButton = document.getElementById('restart');
  const resetButton = document.getElementById('reset');
  const saveButton = document.getElementById('save-recording');
  const submitButton = document.getElementById('submit-board');
  const fullscreenButton = document.getElementById('fullscreen');
  const touchButton = document.getElementById('touch');
  const watchInput = document.getElementById('watch-recording');
  const speedControl = document.getElementById('speed');
  const speedChoice = document.getElementById('replay-speed');
  const status = document.getElementById('status');
  const alert = document.getElementById('alert');
  const stage = document.getElementById('stage');
  const box = document.getElementById('box');
  let freshHighScore = null;
  let started = false;
  // The recording to be watched when the player starts: its file's name and
  // text, and whether it is a run of the board being played (its lines then
  // come as it goes); null for a game of the player's.
  let toWatch = null;
  // A recording chosen while a game runs waits here for the page's restart.
  const WatchAfterReload = 'oranger-watch';
  // Hours of play take a few hundred kilobytes.
  const LargestRecording = 16e6;
  // The high-score board the page submits to, when its board.json names one
  // (the board's server serves it beside the page).
  let board = null;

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
    if (toWatch && toWatch.live) {
      OrangerWatchLive.start();
    } else if (toWatch) {
      // Read again: the program watches the recording read last.
      OrangerBrowser.readRecording(toWatch.text);
    }
    if (toWatch) {
      document.body.dataset.watching = toWatch.name;
      restartButton.textContent = 'Stop watching';
      restartButton.hidden = false;
    }
    OrangerBrowser.run({ canvasBox: box, fullscreen: stage, ended, speedChanged: (name) => { speedChoice.value = name; } });
    if (toWatch) {
      if (!toWatch.live) OrangerBrowser.setReplaySpeed(speedChoice.value);
    } else {
      saveButton.disabled = false;
      submitButton.disabled = false;
      OrangerSaveVideo.allow();
      OrangerGoLive.allow();
    }
  }

  // Where the board is, from the page's board.json; null without one.
  async function findBoard() {
    try {
      const response = await fetch('board.json', { cache: 'no-store' });
      if (!response.ok) return null;
      const { board: address } = await response.json();
      return typeof address === 'string' ? new URL(address, window.location.href) : null;
    } catch (error) {
      return null;
    }
  }

  // Sends the game so far (every game that has ended counts) to the board
  // under a name the player gives.
  async function submitToBoard() {
    submitButton.blur();
    const remembered = localStorage.getItem('oranger-board-name') || '';
    const name = window.prompt('Your name on the board (up to 24 characters):', remembered);
    if (name === null) return;
    try { localStorage.setItem('oranger-board-name', name); } catch (error) { /* the name is not remembered */ }
    say('Sending the game to the board…');
    try {
      const response = await fetch(new URL('api/runs?name=' + encodeURIComponent(name), board), {
        method: 'POST',
        headers: { 'Content-Type': 'text/plain' },
        body: OrangerBrowser.recording(),
      });
      const answer = await response.json();
      if (response.status === 201) {
        say(entrySentence(answer));
      } else {
        say('');
        warn(answer.error || `The board answered ${response.status}.`);
      }
    } catch (error) {
      say('');
      warn('The board cannot be reached: ' + (error.message || error) + '.');
    }
  }

  // What the page says of a run the board has ranked.
  function entrySentence(entry) {
    return `Rank ${entry.rank} on the board with ${entry.score} points.`;
  }

  // A run of the board to watch, named by ?watch=ID in the page's address.
  async function watchFromBoard(id) {
    try {
      const response = await fetch(new URL(`api/runs/${id}.keys`, board));
      if (!response.ok) throw new Error(`the board answered ${response.status}`);
      const text = await response.text();
      const fault = OrangerBrowser.readRecording(text);
      if (fault) throw new Error(fault);
      prepareToWatch(`the board's run ${id}`, text);
    } catch (error) {
      warn(`The board's run ${id} cannot be watched: ${error.message || error}.`);
    }
  }

  // A recording chosen or dropped: watched from the start button when the
  // program has not started yet, otherwise after the page has started anew
  // (the program runs once a page). A file that cannot be watched is named
  // with its fault, and nothing changes.
  async function watch(file) {
    watchInput.value = '';
    if (!file) return;
    if (file.size > LargestRecording) {
      warn(`${file.name} cannot be watched: at ${Math.round(file.size / 1e6)} MB it is far larger than any recording.`);
      return;
    }
    let text;
    try {
      text = await file.text();
    } catch (error) {
      warn(`${file.name} could not be read: ${error.message || error}.`);
      return;
    }
    const fault = OrangerBrowser.readRecording(text);
    if (fault) {
      warn(`${file.name} cannot be watched: ${fault}.`);
      return;
    }
    alert.hidden = true;
    if (!started) {
      prepareToWatch(file.name, text);
      return;
    }
    if (!OrangerRestartNotes.keep(WatchAfterReload, { name: file.name, text })) {
      warn(`${file.name} is too large to be watched while a game runs: reload the page and choose it again.`);
      return;
    }
    window.location.reload();
  }

  function prepareToWatch(name, text, live = false) {
    toWatch = { name, text, live };
    speedControl.hidden = live;
    if (!live) OrangerSaveVideo.allow();
    startButton.textContent = (OrangerTouch.isTouchScreen() ? 'Tap' : 'Click or press a key') + ` to watch ${name}`;
    startButton.focus();
  }

  // The recording chosen before the page started anew, taken once.
  function recordingAfterReload() {
    return OrangerRestartNotes.take(WatchAfterReload);
  }

  // orbit-ranger-YYYYMMDD-HHMMSS.EXTENSION, in the player's local time.
  function recordingName(date, extension = 'keys') {
    const two = (n) => String(n).padStart(2, '0');
    const day = `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}`;
    return `orbit-ranger-${day}-${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}.${extension}`;
  }

  // What a video would show: the recording watched (or about to be), or the
  // player's game so far, which the page's restart for the video ends;
  // null before either (see OrangerSaveVideo.offer).
  function toRender() {
    if (toWatch) {
      const name = toWatch.name.replace(/\.keys$/i, '').replace(/[^\w.-]+/g, '-') + '.webm';
      return { name, recording: () => toWatch.text, watching: toWatch, running: false };
    }
    if (!started) return null;
    const running = document.body.dataset.ended === undefined;
    return {
      name: recordingName(new Date(), 'webm'),
      recording: () => (running ? OrangerBrowser.endRecording() : OrangerBrowser.recording()),
      watching: null,
      running,
    };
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
    if (exitStatus !== 0) say('The game stopped' + (reason ? ': ' + reason : '.'));
    else if (toWatch && toWatch.live) say(OrangerWatchLive.endedSentence() || '');
    else say(toWatch ? 'The replay has ended.' : 'The game has ended.');
    OrangerGoLive.allow(false);
    restartButton.textContent = 'Start again';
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
    // A page started anew to make a video makes it, and goes back.
    const video = OrangerSaveVideo.takeJob();
    if (video) {
      startButton.hidden = true;
      OrangerSaveVideo.render(video, { say, canvas: box.querySelector('canvas') });
      return;
    }
    say(OrangerSaveVideo.takeWord());
    OrangerSaveVideo.offer(toRender, warn);
    startButton.disabled = false;
    startButton.textContent = OrangerTouch.isTouchScreen() ? 'Tap to start' : 'Click or press a key to start';
    startButton.focus();
    startButton.addEventListener('click', start);
    box.addEventListener('click', start);
    window.addEventListener('keydown', start, true);
    restartButton.addEventListener('click', () => window.location.reload());
    saveButton.addEventListener('click', saveRecording);
    watchInput.disabled = false;
    watchInput.addEventListener('change', () => watch(watchInput.files[0]));
    watchDroppedFiles();
    const kept = recordingAfterReload();
    if (kept && !OrangerBrowser.readRecording(kept.text)) prepareToWatch(kept.name, kept.text);
    board = await findBoard();
    if (board) {
      submitButton.hidden = false;
      submitButton.addEventListener('click', submitToBoard);
      OrangerGoLive.offer(board, { say, warn, entrySentence });
      const search = new URLSearchParams(window.location.search);
      const id = search.get('watch');
      const live = search.get('live');
      if (id && /^\d+$/.test(id) && !kept) await watchFromBoard(id);
      else if (live && /^\d+$/.test(live) && !kept) {
        OrangerWatchLive.open(board, live, { ready: (name) => prepareToWatch(name, '', true), failed: warn, say });
      }
    }
  }

  // A file dropped anywhere on the page is watched.
  function watchDroppedFiles() {
    const carriesFiles = (event) => event.dataTransfer && Array.from(event.dataTransfer.types).includes('Files');
    document.addEventListener('dragover', (event) => {
      if (!carriesFiles(event)) return;
      event.preventDefault();
      document.body.classList.add('dropping');
    });
    document.addEventListener('dragleave', () => document.body.classList.remove('dropping'));
    document.addEventListener('drop', (event) => {
      document.body.classList.remove('dropping');
      if (!carriesFiles(event)) return;
      event.preventDefault();
      watch(event.dataTransfer.files[0]);
    });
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
  speedChoice.addEventListener('change', () => {
    // Keys go to the game, not to this control.
    speedChoice.blur();
    if (started) OrangerBrowser.setReplaySpeed(speedChoice.value);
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
