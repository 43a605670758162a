// The browser backend's page side: gives the program its files, starts the
// speaker, shows the picture at every display refresh, and passes keys, pad
// buttons and the page's visibility to the program. Works on the module that
// the build makes (the global Module, with callMain, FS and HEAPU8).
'use strict';

const OrangerBrowser = (() => {
  const BankNames = ['ship', 'alien', 'expld', 'orh0', 'orh1'].map((name) => name + '.grh');
  const HighScore = 'orscore.hi';
  const GameFolder = '/game';
  const SaveFolder = '/save';
  // The pad's buttons in the standard mapping's order, as PadButton numbers.
  const StandardPadButtons = [0, 1, 2, 3, 9, 10, -1, -1, 4, 6, 7, 8, 11, 12, 13, 14, 5];
  const PadKind = { Key: 1, Pause: 2, VolumeUp: 3, VolumeDown: 4, Mute: 5 };
  // What a key means (the shared key table's KeyAction::Kind).
  const KeyKind = { Nothing: 0, Key: 1, Fullscreen: 2, Pause: 3, VolumeUp: 4, VolumeDown: 5, Mute: 6, Screenshot: 7 };
  // Held directions repeat as the keyboard's arrows do, with the desktop's
  // pad timing (media/input/pad_repeat.h): ms to the first repeat, between
  // repeats.
  const RepeatDelay = 250;
  const RepeatEvery = 40;
  const VolumeStep = 0.1;

  // Figures for measuring the page; times in ms since the page's navigation.
  const stats = {
    firstPicture: null,
    presents: 0,
    refreshes: 0,
    lateFrames: 0,
    keyLatencies: [],
    // Times the program rested in a key wait.
    rests: 0,
    // Audio blocks of 128 samples played, and those the speaker had not
    // filled in time; how far ahead of what is heard it renders.
    audioBlocks: 0,
    shortAudioBlocks: 0,
    soundLeadMs: 0,
  };
  let speakerNode = null;
  let audioContext = null;
  let volume = 1;
  let muted = false;
  let pausedByHand = false;
  let hidden = document.hidden;
  let savedTime = null;
  let onEnd = () => {};
  let finished = false;

  // ---- Files

  // What the page is told when the browser's storage fails it.
  let storageFailed = () => {};

  // Without the browser's storage (turned off, full, or a private window
  // that has none) the game still plays; its high score then lasts for the
  // page only.
  function syncSave(populate) {
    return new Promise((resolve) => {
      Module.FS.syncfs(populate, (error) => {
        if (error) {
          console.warn('the browser\'s storage is not available:', error);
          storageFailed();
        }
        resolve();
      });
    });
  }

  function exists(path) {
    try {
      Module.FS.stat(path);
      return true;
    } catch (error) {
      return false;
    }
  }

  // A file of the page, or null when it is not there.
  async function fetchBytes(url) {
    const response = await fetch(url);
    if (!response.ok) return null;
    return new Uint8Array(await response.arrayBuffer());
  }

  function notLoaded(name, why) {
    return new Error(`The game's file ${name} could not be loaded (${why}).`);
  }

  // The banks go into the game folder as they came with the page; a bank
  // that did not come is left out, and the game reports it missing. The high
  // score lives in the browser's storage and is copied in. Gives the fresh
  // high-score file.
  async function prepareFiles() {
    const FS = Module.FS;
    FS.mkdir(GameFolder);
    FS.mkdir(SaveFolder);
    FS.mount(FS.filesystems.IDBFS, {}, SaveFolder);
    await syncSave(true);
    const [fresh, ...banks] = await Promise.all(['fresh-' + HighScore, ...BankNames].map(fetchBytes));
    if (!fresh) throw notLoaded('fresh-' + HighScore, 'not found');
    BankNames.forEach((name, i) => {
      if (banks[i]) FS.writeFile(GameFolder + '/' + name, banks[i]);
    });
    const saved = SaveFolder + '/' + HighScore;
    if (!exists(saved)) await storeHighScore(fresh);
    FS.writeFile(GameFolder + '/' + HighScore, FS.readFile(saved));
    savedTime = FS.stat(GameFolder + '/' + HighScore).mtime.getTime();
    FS.chdir(GameFolder);
    return fresh;
  }

  // Replaces the stored high score in one step: the browser's storage takes
  // the whole file in one transaction.
  async function storeHighScore(bytes) {
    const FS = Module.FS;
    const saved = SaveFolder + '/' + HighScore;
    FS.writeFile(saved + '.new', bytes);
    FS.rename(saved + '.new', saved);
    await syncSave(false);
  }

  // The game saves its high score by writing a new file and renaming it over
  // the old one; a whole new file is carried over to the browser's storage.
  function keepHighScore() {
    const path = GameFolder + '/' + HighScore;
    if (!exists(path)) return;
    const time = Module.FS.stat(path).mtime.getTime();
    if (time === savedTime) return;
    savedTime = time;
    storeHighScore(Module.FS.readFile(path)).catch((error) => console.error('saving the high score:', error));
  }

  // ---- The program's code

  // Fetches and starts the program's code, naming the fault when it cannot.
  async function instantiate(imports, receive, failed) {
    const name = 'oranger.wasm';
    let response;
    try {
      response = await fetch(name, { credentials: 'same-origin' });
    } catch (error) {
      failed(notLoaded(name, error.message).message);
      return;
    }
    if (!response.ok) {
      failed(notLoaded(name, `HTTP ${response.status}`).message);
      return;
    }
    try {
      // Compiled while it downloads where the host names it a WebAssembly
      // file; otherwise once it is in.
      const streams = WebAssembly.instantiateStreaming && response.headers.get('Content-Type') === 'application/wasm';
      const { instance, module } = streams
        ? await WebAssembly.instantiateStreaming(response, imports)
        : await WebAssembly.instantiate(await response.arrayBuffer(), imports);
      receive(instance, module);
    } catch (error) {
      failed(`The game's code could not be started: ${error.message}.`);
    }
  }

  // The settings of the program's module: `ready()` once it can run,
  // `failed(sentence)` when it cannot, `storageLost()` when the browser's
  // storage fails.
  function module({ ready, failed, storageLost }) {
    storageFailed = storageLost;
    return {
      print: (text) => console.log(text),
      printErr: (text) => console.error(text),
      instantiateWasm: (imports, receive) => {
        instantiate(imports, receive, failed);
        return {};
      },
      onRuntimeInitialized: ready,
      onAbort: (what) => failed(`The game stopped while loading: ${what}.`),
    };
  }

  // ---- Sound

  function setGain() {
    if (speakerNode) speakerNode.port.postMessage({ gain: muted ? 0 : volume });
  }

  // How long the audio output may take to start before the game starts
  // without it.
  const AudioStartLimitMs = 1500;

  // Whether `context` runs within the limit: a browser without an audio
  // output may leave it suspended for good.
  function runsWithin(context, ms) {
    const limit = new Promise((resolve) => setTimeout(resolve, ms));
    return Promise.race([context.resume(), limit]).then(() => context.state === 'running');
  }

  // The sample stream's clock when nothing plays it: real time, standing
  // still while the game is paused.
  const silentClock = { rate: 0, start: 0, pausedAt: null };

  function silentlyHeard() {
    const now = silentClock.pausedAt !== null ? silentClock.pausedAt : performance.now();
    return ((now - silentClock.start) * silentClock.rate) / 1000;
  }

  // Where the audio worklet last said it stood: samples played by the audio
  // clock's time then. It says so now and then, and at once when it runs
  // short; in between it plays on with the clock.
  const played = { samples: 0, time: 0 };

  function heardByWorklet() {
    return played.samples + Math.max(0, audioContext.currentTime - played.time) * audioContext.sampleRate;
  }

  // How far ahead of what is heard the speaker's samples are rendered: room
  // for the page's thread to be held up by its other work (a picture, the
  // program's steps, the browser's own) before the worklet runs short. The
  // lead grows when the page's steps come further apart (a slow device that
  // draws at half the refresh rate, a busy moment) and shrinks back slowly
  // once they come closer again.
  const LeadMs = 60;
  const LeadMarginMs = 30;
  const MostLeadMs = 200;
  // The longest recent gap between two feeds counts half after this time.
  const GapHalfLifeMs = 4000;
  const feeds = { last: null, longestGap: 0 };

  function leadMs(now) {
    if (feeds.last !== null) {
      const gap = now - feeds.last;
      feeds.longestGap = Math.max(gap, feeds.longestGap * 0.5 ** (gap / GapHalfLifeMs));
    }
    feeds.last = now;
    stats.soundLeadMs = Math.min(MostLeadMs, Math.max(LeadMs, feeds.longestGap + LeadMarginMs));
    return stats.soundLeadMs;
  }

  // Renders the speaker's samples a lead ahead of sample number `heard` and
  // posts them to the audio worklet; called at each of the page's steps
  // while the sound runs.
  function feedSpeaker(heard, rate) {
    const most = Module._oranger_most_samples();
    const lead = (leadMs(performance.now()) * rate) / 1000;
    for (;;) {
      const sound = Module._oranger_render_sound(heard, lead);
      const count = new Int32Array(Module.HEAPU8.buffer, sound, 1)[0];
      if (speakerNode && count > 0) {
        const samples = new Float32Array(Module.HEAPU8.buffer, sound + 4, count).slice();
        speakerNode.port.postMessage(samples, [samples.buffer]);
      }
      if (count < most) return;
    }
  }

  // Starts the program's speaker, with the browser's audio output when it
  // can be had (it must be asked for while handling the player's click or
  // key), otherwise silent at the real-time pace.
  async function startSpeaker() {
    try {
      // The speaker's voice is made for 48000 samples a second; the browser
      // converts to the device's rate.
      audioContext = new AudioContext({ latencyHint: 'interactive', sampleRate: 48000 });
      await audioContext.audioWorklet.addModule('speaker_worklet.js');
      speakerNode = new AudioWorkletNode(audioContext, 'oranger-speaker', {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [1],
      });
      speakerNode.port.onmessage = (event) => {
        played.samples = event.data.read;
        played.time = event.data.time;
        stats.shortAudioBlocks = event.data.shortBlocks;
        stats.audioBlocks = event.data.blocks;
      };
      speakerNode.connect(audioContext.destination);
      // The sound's timing follows the audio clock: it must run.
      if (!(await runsWithin(audioContext, AudioStartLimitMs))) throw new Error('the audio output did not start');
      Module._oranger_start_speaker(audioContext.sampleRate);
      played.time = audioContext.currentTime;
      feedSpeaker(0, audioContext.sampleRate);
      return true;
    } catch (error) {
      console.warn('no sound output, playing silently:', error);
      if (audioContext) audioContext.close().catch(() => {});
      audioContext = null;
      speakerNode = null;
      silentClock.rate = 48000;
      silentClock.start = performance.now();
      Module._oranger_start_speaker(silentClock.rate);
      return false;
    }
  }

  // ---- Picture

  let source = null;
  let sourceContext = null;
  let screen = null;
  let screenContext = null;
  let box = null;
  let stage = null;
  let lastRefresh = null;
  let pendingKey = null;

  // Whole-number factors for a sharp enlargement of `width` x `height` that
  // fits the box on the device's pixels; the page stretches the rest smoothly.
  function factors(width, height) {
    const ratio = window.devicePixelRatio || 1;
    return [
      Math.max(1, Math.floor((box.clientWidth * ratio) / width)),
      Math.max(1, Math.floor((box.clientHeight * ratio) / height)),
    ];
  }

  // Draws the rows `top` to before `bottom` of the picture in `source` onto
  // the visible canvas, enlarged; the whole picture when the canvas is made
  // anew for another size.
  function drawScreen(top = 0, bottom = source.height) {
    const [fx, fy] = factors(source.width, source.height);
    if (screen.width !== source.width * fx || screen.height !== source.height * fy) {
      screen.width = source.width * fx;
      screen.height = source.height * fy;
      [top, bottom] = [0, source.height];
    }
    screenContext.imageSmoothingEnabled = false;
    screenContext.drawImage(source, 0, top, source.width, bottom - top, 0, top * fy, screen.width, (bottom - top) * fy);
  }

  // Shows the rows of the program's picture that changed: only they are
  // uploaded and drawn, and the browser composes only them anew. (The
  // source canvas always holds the whole picture.)
  function present() {
    const picture = Module._oranger_frame();
    if (picture === 0) return false;
    const [width, height, top, bottom] = new Int32Array(Module.HEAPU8.buffer, picture, 4);
    const bytes = new Uint8ClampedArray(Module.HEAPU8.buffer, picture + 16, width * height * 4);
    if (source.width !== width || source.height !== height) {
      source.width = width;
      source.height = height;
    }
    sourceContext.putImageData(new ImageData(bytes, width, height), 0, 0, 0, top, width, bottom - top);
    drawScreen(top, bottom);
    return true;
  }

  // ---- The page's loop

  // While the picture changes the page works at every display refresh: it
  // takes up the program's steps due by then, shows the picture, looks at
  // pads and held controls and feeds the speaker. Once nothing has changed
  // for IdleRefreshes refreshes (a tune playing over a still picture, a
  // pause, a key wait) it asks for no refreshes, which cost the browser a
  // composed frame each, and only feeds the speaker by a timer at the same
  // pace while sound runs; the program's next picture, or its wish to wait
  // for a refresh, asks for them again.
  const IdleRefreshes = 6;
  // What the page waits for to go on: the program's 'start', a 'refresh', the
  // speaker's 'timer', the end of the page's own 'step' under way, or
  // nothing.
  let waitingFor = 'start';
  let idleRefreshes = 0;
  let speakerTimer = null;

  function feedSpeakerNow() {
    if (!speakerRuns()) return;
    if (speakerNode) feedSpeaker(heardByWorklet(), audioContext.sampleRate);
    else if (silentClock.rate > 0) feedSpeaker(silentlyHeard(), silentClock.rate);
  }

  // One picture per display refresh. A refresh counts as late when one or
  // more refreshes went by unseen while the picture had changed.
  function refresh(time) {
    waitingFor = 'step';
    if (lastRefresh !== null && time - lastRefresh > 1.5 * (1000 / 60)) {
      if (Module._oranger_changed_since_shown()) stats.lateFrames += Math.round((time - lastRefresh) / (1000 / 60)) - 1;
    }
    lastRefresh = time;
    stats.refreshes += 1;
    // The program's steps due by this refresh come first, so that it shows
    // them.
    Module.orangerWakeForRefresh(performance.now(), 1000 / 60);
    if (present()) {
      idleRefreshes = 0;
      stats.presents += 1;
      if (stats.firstPicture === null) stats.firstPicture = performance.now();
      if (pendingKey !== null) {
        stats.keyLatencies.push(performance.now() - pendingKey);
        pendingKey = null;
      }
      if (stats.presents % 30 === 0) keepHighScore();
    } else {
      idleRefreshes += 1;
    }
    pollPads(time);
    repeatHeld(time);
    feedSpeakerNow();
    waitingFor = null;
    goOn({ afterRefresh: true });
  }

  function speakerTick() {
    waitingFor = 'step';
    feedSpeakerNow();
    waitingFor = null;
    goOn();
  }

  function refreshesNeeded() {
    return idleRefreshes < IdleRefreshes || Module._oranger_changed_since_shown() || Module.orangerAwaitsRefresh() ||
      padsSeen || held.size > 0;
  }

  function speakerRuns() {
    return (speakerNode !== null || silentClock.rate > 0) && silentClock.pausedAt === null;
  }

  // Asks for what the page needs next: called after each of its steps and
  // whenever the program has run or the player has acted.
  function goOn({ afterRefresh = false } = {}) {
    if (finished || waitingFor === 'start') return;
    const status = Module._oranger_status();
    if (status >= 0) {
      present();
      finish(status, '');
      return;
    }
    if (waitingFor === 'refresh' || waitingFor === 'step') return;
    if (refreshesNeeded()) {
      if (waitingFor === 'timer') clearTimeout(speakerTimer);
      // Refreshes that went by unasked for are not late.
      if (!afterRefresh) lastRefresh = null;
      waitingFor = 'refresh';
      requestAnimationFrame(refresh);
    } else if (waitingFor === null && speakerRuns()) {
      waitingFor = 'timer';
      speakerTimer = setTimeout(speakerTick, 1000 / 60);
    } else if (waitingFor === null) {
      keepHighScore();
    }
  }

  function finish(status, reason) {
    if (finished) return;
    finished = true;
    keepScreenAwake(false);
    if (audioContext) audioContext.suspend().catch(() => {});
    keepHighScore();
    onEnd(status, reason);
  }

  // The program can die under the engine: its stack, which very deep nesting
  // of the game's steps can exhaust, is the browser's.
  function programFailed(event) {
    const message = String(event.message || event.reason || event);
    const exhausted = /call stack|too much recursion/i.test(message);
    finish(1, exhausted ? 'Out of memory: the browser\'s stack is exhausted' : message);
  }

  // ---- Keyboard, pads, pause, fullscreen

  const encoder = new TextEncoder();

  // `text` as a C string in the program's text buffer, for the next call.
  // (Not on the program's stack, which is set aside while the program
  // sleeps.)
  function programText(text) {
    const buffer = Module._oranger_text_buffer();
    const room = new Uint8Array(Module.HEAPU8.buffer, buffer, Module._oranger_text_buffer_size() - 1);
    const { written } = encoder.encodeInto(text, room);
    Module.HEAPU8[buffer + written] = 0;
    return buffer;
  }

  // A C string of the program's as text.
  function cString(pointer) {
    const end = Module.HEAPU8.indexOf(0, pointer);
    return new TextDecoder().decode(Module.HEAPU8.subarray(pointer, end));
  }

  // ---- Replays

  // The speeds a replay runs at, by the names the page's control uses.
  const Speeds = { 1: 1, 2: 2, 4: 4, max: Infinity };
  let shownSpeed = 1;
  let onSpeed = () => {};

  function speedName(speed) {
    return Object.keys(Speeds).find((name) => Speeds[name] === speed) || '1';
  }

  // Hands a recording (its text) to the program to be watched at the
  // program's start; gives an empty text when it can be watched, otherwise
  // "line N: FAULT".
  function readRecording(text) {
    handOver(text);
    return cString(Module._oranger_read_recording());
  }

  // `text` in the program's room for a recording.
  function handOver(text) {
    const bytes = encoder.encode(text);
    const room = Module._oranger_recording_room(bytes.length);
    Module.HEAPU8.set(bytes, room);
  }

  // ---- Live runs

  // Asks the program to watch the recording read last as a run being
  // played, whose player's game has made `polls` polls by now; gives an
  // empty text, or why it cannot.
  function watchLive(polls) {
    return cString(Module._oranger_watch_live(polls));
  }

  // More of the run watched live: whole lines of its recording, and the
  // player's polls by now; gives an empty text, or why they cannot be
  // replayed.
  function liveLines(text, polls) {
    handOver(text);
    return cString(Module._oranger_live_lines(polls));
  }

  // Whether the run watched live has been replayed as far as it is known.
  function liveCaughtUp() {
    return Module._oranger_live_caught_up() === 1;
  }

  // The polls the game has made since its recording began.
  function pollsMade() {
    return Module._oranger_polls_made();
  }

  function setReplaySpeed(name) {
    if (name in Speeds) Module._oranger_set_replay_speed(Speeds[name]);
    noteSpeed();
  }

  // Tells the page when the replay's speed has changed (by a key).
  function noteSpeed() {
    const speed = Module._oranger_replay_speed();
    if (speed === shownSpeed) return;
    shownSpeed = speed;
    onSpeed(speedName(speed));
  }

  // `target` (by default the picture with the page's controls beside it) as
  // large as the screen, or back.
  function toggleFullscreen(target = stage) {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (target && target.requestFullscreen) {
      target.requestFullscreen().catch(() => {});
    }
  }

  // The screen stays awake while the game runs, where the browser can keep
  // it so; the browser lets the lock go while the page is hidden.
  let wakeLock = null;

  function keepScreenAwake(awake) {
    if (!awake) {
      if (wakeLock) wakeLock.release().catch(() => {});
      wakeLock = null;
    } else if (!wakeLock && navigator.wakeLock && !document.hidden) {
      navigator.wakeLock.request('screen').then((lock) => {
        wakeLock = lock;
        lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
      }, () => {});
    }
  }

  // The window's own actions, from the keyboard and from pads alike.
  function togglePause() {
    pausedByHand = !pausedByHand;
    updatePause();
  }

  function changeVolume(step) {
    volume = Math.min(1, Math.max(0, volume + step));
    setGain();
  }

  function toggleMute() {
    muted = !muted;
    setGain();
  }

  // Acts on a key by its code name (KeyboardEvent.code) as the keyboard's
  // key would: a key for the game, or one of the window's own actions.
  // `repeat`: the key is held and this is its repeat. Gives the key's kind.
  function actOnKey(code, { alt = false, ctrl = false, numLock = false, repeat = false } = {}) {
    const kind = Module._oranger_key_down(programText(code), alt ? 1 : 0, ctrl ? 1 : 0, numLock ? 1 : 0);
    if (kind === KeyKind.Fullscreen) {
      if (!repeat) toggleFullscreen();
    } else if (kind === KeyKind.Pause) {
      if (!repeat) togglePause();
    } else if (kind === KeyKind.VolumeUp || kind === KeyKind.VolumeDown) {
      changeVolume(kind === KeyKind.VolumeUp ? VolumeStep : -VolumeStep);
    } else if (kind === KeyKind.Mute) {
      if (!repeat) toggleMute();
    }
    if (kind !== KeyKind.Nothing && pendingKey === null) pendingKey = performance.now();
    return kind;
  }

  // Types one character, as a key without a meaning of its own does (during
  // a replay the speed keys set its speed).
  function typeText(text) {
    Module._oranger_typed(programText(text));
    if (pendingKey === null) pendingKey = performance.now();
    noteSpeed();
  }

  function keyDown(event) {
    if (event.metaKey) return;
    const modifiers = { alt: event.altKey, ctrl: event.ctrlKey, numLock: event.getModifierState('NumLock'), repeat: event.repeat };
    const kind = actOnKey(event.code, modifiers);
    // The browser's own shortcuts (Ctrl+R, Ctrl+W, ...) stay the browser's;
    // Print Screen is left to the system, which has its own screenshots.
    if ((kind === KeyKind.Nothing && event.ctrlKey) || kind === KeyKind.Screenshot) return;
    // One character (two code units for characters beyond the first plane).
    if (kind === KeyKind.Nothing && event.key.length <= 2 && !event.altKey) typeText(event.key);
    event.preventDefault();
  }

  // Held buttons of pads and of the page's controls, by an id of their own.
  // `press` acts at once and gives whether the button repeats: then it acts
  // again after RepeatDelay and every RepeatEvery while held, repeats missed
  // while the page was busy dropped rather than bunched up.
  const held = new Map();

  function hold(id, isHeld, press, time = performance.now()) {
    if (!isHeld) {
      held.delete(id);
    } else if (!held.has(id)) {
      const repeats = press();
      held.set(id, { press, next: repeats ? time + RepeatDelay : Infinity });
      goOn();
    }
  }

  function repeatHeld(time) {
    for (const entry of held.values()) {
      if (time < entry.next) continue;
      entry.next += RepeatEvery;
      if (entry.next <= time) entry.next = time + RepeatEvery;
      entry.press();
    }
  }

  // Presses a pad button; gives whether it repeats while held.
  function pressPadButton(button) {
    const answer = Module._oranger_pad_button(button);
    const kind = answer & 15;
    if (kind === PadKind.Pause) {
      togglePause();
    } else if (kind === PadKind.VolumeUp || kind === PadKind.VolumeDown) {
      changeVolume(kind === PadKind.VolumeUp ? VolumeStep : -VolumeStep);
    } else if (kind === PadKind.Mute) {
      toggleMute();
    }
    return (answer & 16) !== 0;
  }

  // Pads are looked at once one has made itself known: asking for them
  // makes the browser poll its devices for good.
  let padsSeen = false;
  window.addEventListener('gamepadconnected', () => {
    padsSeen = true;
    goOn();
  });

  function pollPads(time) {
    if (!padsSeen || !navigator.getGamepads) return;
    for (const pad of navigator.getGamepads()) {
      if (!pad || pad.mapping !== 'standard') continue;
      pad.buttons.forEach((state, index) => {
        const button = StandardPadButtons[index];
        if (button === undefined || button < 0) return;
        hold('pad ' + pad.index + ':' + index, state.pressed, () => pressPadButton(button), time);
      });
    }
  }

  function updatePause() {
    const paused = hidden || pausedByHand;
    Module._oranger_set_paused(paused ? 1 : 0);
    updateSpeakerClock();
    document.body.classList.toggle('paused', paused);
    goOn();
  }

  // The speaker's clock, and with it the program's sound, stands still while
  // the game is paused or rests in a key wait (nothing sounds then): the
  // browser's audio output is suspended meanwhile.
  function updateSpeakerClock() {
    const still = hidden || pausedByHand || resting;
    if (still && silentClock.pausedAt === null) {
      silentClock.pausedAt = performance.now();
      // The gap until the sound goes on is no gap between feeds.
      feeds.last = null;
    } else if (!still && silentClock.pausedAt !== null) {
      silentClock.start += performance.now() - silentClock.pausedAt;
      silentClock.pausedAt = null;
    }
    if (audioContext) (still ? audioContext.suspend() : audioContext.resume()).catch(() => {});
  }

  // While the program rests in a key wait nothing sounds and nothing on the
  // page can change but by the player.
  let resting = false;

  function restChanged(isResting) {
    resting = isResting;
    stats.rests += isResting ? 1 : 0;
    updateSpeakerClock();
    goOn();
  }

  // Starts the program: `canvasBox` holds the canvas, `fullscreen` is what
  // goes fullscreen; `ended(status, reason)` is called when the program has
  // ended, its last picture still shown; `speedChanged(name)` when a key
  // has changed a replay's speed.
  function run({ canvasBox, fullscreen, ended, speedChanged = () => {} }) {
    onSpeed = speedChanged;
    box = canvasBox;
    stage = fullscreen;
    screen = box.querySelector('canvas');
    screenContext = screen.getContext('2d');
    source = document.createElement('canvas');
    sourceContext = source.getContext('2d');
    onEnd = ended;
    Module.orangerRestChanged = restChanged;
    Module.orangerProgramRan = () => goOn();
    window.addEventListener('keydown', keyDown);
    document.addEventListener('visibilitychange', () => {
      hidden = document.hidden;
      updatePause();
      if (hidden) keepHighScore();
      if (!finished) keepScreenAwake(!hidden);
    });
    window.addEventListener('pagehide', keepHighScore);
    window.addEventListener('resize', () => source.width > 0 && drawScreen());
    window.addEventListener('error', programFailed);
    // The program runs until its first wait, then on in the browser's
    // events.
    try {
      Module.callMain([]);
    } catch (error) {
      programFailed(error);
    }
    keepScreenAwake(true);
    waitingFor = null;
    updatePause();
  }

  // The visible canvas brought back to the program's picture size, RGBA: the
  // whole picture, or the rows `top` to `top + rows` of it.
  function shownPicture({ top = 0, rows = Infinity } = {}) {
    if (!source || source.width === 0 || screen.width === 0) return { width: 0, height: 0, rgba: new Uint8Array(0) };
    const [fx, fy] = [screen.width / source.width, screen.height / source.height];
    const height = Math.min(rows, source.height - top);
    const shown = screenContext.getImageData(0, top * fy, screen.width, height * fy).data;
    const out = new Uint8Array(source.width * height * 4);
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < source.width; ++x) {
        const from = ((y * fy + (fy >> 1)) * screen.width + x * fx + (fx >> 1)) * 4;
        out.set(shown.subarray(from, from + 4), (y * source.width + x) * 4);
      }
    }
    return { width: source.width, height, rgba: out };
  }

  // The recording of the game so far, in the form of the desktop's --record;
  // empty before the game has started.
  function recording() {
    return recordingPart(0);
  }

  // The recording's text from byte `from` on, to its end or to byte `to`.
  function recordingPart(from, to = Infinity) {
    const text = Module._oranger_recording();
    const size = Module._oranger_recording_size();
    return new TextDecoder().decode(Module.HEAPU8.subarray(text + from, text + Math.min(size, to)));
  }

  // The ends (byte after each '\n') of the recording's whole lines from
  // byte `from` on.
  function recordingLineEnds(from) {
    const text = Module._oranger_recording();
    const bytes = Module.HEAPU8.subarray(text, text + Module._oranger_recording_size());
    const ends = [];
    for (let at = bytes.indexOf(10, from); at >= 0; at = bytes.indexOf(10, at + 1)) ends.push(at + 1);
    return ends;
  }

  // ---- Videos (video.js makes them)

  // The game so far, ended where it stands as the page leaves it for a
  // video: the recording with its end line.
  function endRecording() {
    const text = Module._oranger_end_recording();
    return new TextDecoder().decode(Module.HEAPU8.subarray(text, text + Module._oranger_recording_size()));
  }

  // Asks the program to render the recording read last into a video of
  // `width` x `height`, each rest at most `restLimit` seconds; gives an
  // empty text, or why it cannot.
  function renderVideo(width, height, restLimit) {
    return cString(Module._oranger_render_video(width, height, restLimit));
  }

  // How far the render is: the share of the recording done, the video's
  // length so far in places of its 60 a second, and the program's exit
  // status (-1 while it runs).
  function videoProgress() {
    return { done: Module._oranger_video_done(), places: Module._oranger_video_places(), status: Module._oranger_status() };
  }

  // Starts the program to render; `ran()` is called after each of its runs,
  // `failed(error)` when it dies.
  function startRender(ran, failed) {
    Module.orangerProgramRan = ran;
    window.addEventListener('error', (event) => failed(event.error || new Error(event.message)));
    try {
      Module.callMain([]);
    } catch (error) {
      failed(error);
      return;
    }
    ran();
  }

  // The audio graph, for a look at what the speaker plays.
  function audio() {
    return { context: audioContext, node: speakerNode };
  }

  return {
    SaveFolder, module, prepareFiles, storeHighScore, startSpeaker, run, actOnKey, typeText, hold, togglePause, toggleFullscreen,
    shownPicture, recording, readRecording, setReplaySpeed, audio, stats, endRecording, renderVideo, videoProgress, startRender,
    watchLive, liveLines, liveCaughtUp, pollsMade, recordingPart, recordingLineEnds,
  };
})();
