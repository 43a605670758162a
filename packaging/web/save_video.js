// Save video: makes a WebM file of the run on the page, the game so far or
// the recording watched. The program runs once a page, so the page starts
// anew to render it (video.js, loaded only now), shows the progress with the
// time left and a Cancel, downloads the file and goes back to where it was.
// Where the browser cannot encode videos the button says so and is off.
'use strict';

const OrangerSaveVideo = (() => {
  const { keep, take } = OrangerRestartNotes;
  const button = document.getElementById('save-video');
  const panel = document.getElementById('video');
  const bar = document.getElementById('video-progress');
  const left = document.getElementById('video-left');
  const cancelButton = document.getElementById('cancel-video');
  // What the page renders after it has started anew, and what it says once
  // it is back.
  const Job = 'oranger-video';
  const Said = 'oranger-video-said';
  // The recording watched before a video of it, watched again afterwards
  // (page.js reads it after the page has started anew).
  const WatchAfterReload = 'oranger-watch';
  // How long the page stays on a finished video before it goes back: the
  // browser takes over the download meanwhile.
  const BackAfterMs = 1500;
  let cannot = false;

  function loadRenderer() {
    return import('./video.js');
  }

  function turnOff(why) {
    cannot = true;
    button.disabled = true;
    button.textContent = 'No videos in this browser';
    button.title = `This browser cannot make videos: ${why}.`;
  }

  // Without WebCodecs there is nothing to load.
  if (!['VideoEncoder', 'AudioEncoder', 'VideoFrame', 'AudioData'].every((name) => typeof window[name] === 'function')) {
    turnOff('it has no WebCodecs');
  }

  // Offers the button. `run()` gives what the video shows: { name (the
  // file's), recording () => its text, watching: { name, text } of a
  // recording watched or null, running: whether a game of the player's
  // would end } or null for nothing yet. `warn(text)` names a failure.
  function offer(run, warn) {
    button.addEventListener('click', async () => {
      button.blur();
      const what = run();
      if (!what || cannot) return;
      let why;
      try {
        why = await (await loadRenderer()).unsupported();
      } catch (error) {
        warn(`The video's code could not be loaded: ${error.message || error}.`);
        return;
      }
      if (why) {
        turnOff(why);
        warn(button.title);
        return;
      }
      if (what.running && !window.confirm('The page starts anew to make the video: this game ends here. Make the video?')) return;
      const job = { name: what.name, text: what.recording(), watching: what.watching };
      if (!keep(Job, job)) {
        warn('This run is too large to be made into a video here: save the recording and watch it on a fresh page.');
        return;
      }
      window.location.reload();
    });
  }

  // Lets the button be pressed once there is a run to show.
  function allow() {
    if (!cannot) button.disabled = false;
  }

  // The video asked for before the page started anew, taken once; null.
  function takeJob() {
    return take(Job);
  }

  // What the page said about the last video, taken once; empty.
  function takeWord() {
    return take(Said) || '';
  }

  function goBack(job, word) {
    if (job.watching) keep(WatchAfterReload, job.watching);
    keep(Said, word);
    window.location.reload();
  }

  function minutes(seconds) {
    const whole = Math.max(0, Math.round(seconds));
    return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
  }

  // Shows the picture being rendered on the page's canvas.
  function show(canvas, picture) {
    if (canvas.width !== picture.displayWidth || canvas.height !== picture.displayHeight) {
      canvas.width = picture.displayWidth;
      canvas.height = picture.displayHeight;
    }
    canvas.getContext('2d').drawImage(picture, 0, 0);
    picture.close();
  }

  // Renders `job` (from takeJob) on this fresh page, saves the file and goes
  // back. `say(text)` tells how it goes; `canvas` shows its pictures.
  async function render(job, { say, canvas }) {
    document.body.classList.add('rendering');
    panel.hidden = false;
    say(`Making ${job.name}…`);
    const started = performance.now();
    let renderer;
    try {
      renderer = await loadRenderer();
      const fault = OrangerBrowser.readRecording(job.text);
      if (fault) throw new Error(fault);
    } catch (error) {
      goBack(job, `The video could not be made: ${error.message || error}.`);
      return;
    }
    const run = renderer.render({
      progress: ({ done, seconds, picture }) => {
        if (picture) show(canvas, picture);
        bar.value = done;
        const elapsed = (performance.now() - started) / 1000;
        const remaining = done > 0.02 ? ` · about ${minutes((elapsed * (1 - done)) / done)} left` : '';
        left.textContent = `${Math.floor(done * 100)} %${remaining} · ${seconds.toFixed(1)} s of video`;
      },
    });
    cancelButton.addEventListener('click', () => {
      run.cancel();
      goBack(job, 'The video was cancelled.');
    });
    let file;
    try {
      file = await run.finished;
    } catch (error) {
      goBack(job, `The video could not be made: ${error.message || error}.`);
      return;
    }
    cancelButton.disabled = true;
    bar.value = 1;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(file.blob);
    link.download = job.name;
    link.click();
    const word = `Saved ${job.name} (${(file.blob.size / 1e6).toFixed(1)} MB, ${minutes(file.seconds)}).`;
    say(word);
    setTimeout(() => goBack(job, word), BackAfterMs);
  }

  return { offer, allow, takeJob, takeWord, render };
})();
