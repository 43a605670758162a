// Going live: the game played on the page travels to the board as its
// recording's lines, from its header on, so that anyone can watch it while it
// is played. New lines go at most every quarter second with the game's count
// of polls, and a keep-alive goes while nothing else does (rests, a hidden
// tab). Lost answers are sent again (the board skips the lines it has);
// whatever happens to the stream, the game goes on.
'use strict';

const OrangerGoLive = (() => {
  const SendEveryMs = 250;
  const KeepAliveEveryMs = 10000;
  const RetryAfterLossMs = 1000;
  const AnswerLimitMs = 10000;
  // Without any answer for this long the page stops going live: the board
  // has ended the run as lost by then.
  const GiveUpAfterMs = 60000;
  // Answers that end going live: the token is not this run's, the run has
  // ended, or a line was refused.
  const Refusals = [403, 409, 422];

  const goButton = document.getElementById('go-live');
  const stopButton = document.getElementById('stop-live');
  const dialog = document.getElementById('live-dialog');
  const nameInput = document.getElementById('live-name');
  const offBoard = document.getElementById('live-off-board');
  const shown = document.getElementById('live-status');
  const label = document.getElementById('live-label');
  const address = document.getElementById('live-address');

  // The page's board and its ways of speaking: `say(text)`, `warn(text)`,
  // `entrySentence(entry)` (a ranked entry's rank and score).
  let page = null;
  // The run while it is live: its address at the board, the token, the
  // recording's line ends (bytes) read so far, the lines the board holds,
  // the polls last sent, when something was last sent and answered.
  let run = null;

  // Ticks that a hidden tab does not hold back (live_clock.js), made when
  // the page goes live.
  let clock = null;

  // Waits `ms`, at most a second late also in a hidden tab.
  function sleep(ms) {
    return new Promise((resolve) => {
      const due = performance.now() + ms;
      const done = () => {
        if (performance.now() < due - 5) return;
        clearTimeout(timer);
        if (clock) clock.removeEventListener('message', done);
        resolve();
      };
      const timer = setTimeout(done, ms);
      if (clock) clock.addEventListener('message', done);
    });
  }
  // The board's words, to be put into a sentence of the page's.
  const sentence = (text) => (text || '').replace(/\.$/, '');

  // Shows Go live beside the game: `board` is the board's address.
  function offer(board, speech) {
    page = { board, ...speech };
    goButton.hidden = false;
    goButton.addEventListener('click', askName);
    stopButton.addEventListener('click', () => stop('The run is no longer live.'));
    // Keys typed into the dialog stay out of the game.
    dialog.addEventListener('keydown', (event) => event.stopPropagation());
    dialog.addEventListener('close', () => {
      if (dialog.returnValue === 'go') start(nameInput.value.trim(), !offBoard.checked);
    });
    window.addEventListener('pagehide', () => { if (run) end(); });
  }

  // The game runs: it may go live; once it has ended, no more.
  function allow(allowed = true) {
    goButton.disabled = !allowed;
  }

  function askName() {
    goButton.blur();
    nameInput.value = localStorage.getItem('oranger-board-name') || '';
    dialog.returnValue = '';
    dialog.showModal();
  }

  async function start(name, ranked) {
    try { localStorage.setItem('oranger-board-name', name); } catch (error) { /* the name is not remembered */ }
    goButton.disabled = true;
    page.say('Going live…');
    if (!clock) clock = new Worker('live_clock.js');
    const ends = OrangerBrowser.recordingLineEnds(0);
    const query = 'name=' + encodeURIComponent(name) + (ranked ? '' : '&submit=0');
    try {
      const response = await fetch(new URL('api/live?' + query, page.board), {
        method: 'POST',
        headers: { 'Content-Type': 'text/plain' },
        body: OrangerBrowser.recordingPart(0, ends[ends.length - 1]),
      });
      const answer = await response.json();
      if (response.status !== 201) throw new Error(sentence(answer.error) || `the board answered ${response.status}`);
      run = {
        url: new URL(`api/live/${answer.id}`, page.board),
        token: answer.token,
        ends,
        held: answer.lines,
        polls: -1,
        sentAt: performance.now(),
        answeredAt: performance.now(),
      };
      showLive(answer.id);
      follow(run);
    } catch (error) {
      page.say('');
      page.warn('The game cannot go live: ' + (error.message || error) + '.');
      goButton.disabled = document.body.dataset.ended !== undefined;
    }
  }

  // Says that the game is live and where to watch it.
  function showLive(id) {
    const watch = new URL(window.location.pathname + '?live=' + id, window.location.href);
    address.href = watch.href;
    address.textContent = watch.href;
    shown.hidden = false;
    document.body.classList.add('live');
    goButton.hidden = true;
    stopButton.hidden = false;
    page.say('');
  }

  // Sends what is new until the run has ended or the stream has stopped.
  async function follow(live) {
    while (run === live) {
      const since = performance.now() - live.sentAt;
      const polls = OrangerBrowser.pollsMade();
      live.ends.push(...OrangerBrowser.recordingLineEnds(live.ends[live.ends.length - 1]));
      const news = live.ends.length > live.held || polls !== live.polls;
      if (since < SendEveryMs || (!news && since < KeepAliveEveryMs)) {
        await sleep(SendEveryMs - Math.min(since, SendEveryMs / 2));
        continue;
      }
      live.sentAt = performance.now();
      await send(live, polls);
    }
  }

  // Sends the lines the board does not hold yet, and takes its answer.
  async function send(live, polls) {
    const from = live.held;
    const first = from === 0 ? 0 : live.ends[from - 1];
    const lines = live.ends.length;
    let response;
    let answer;
    try {
      response = await fetch(`${live.url}/lines?from=${from}&polls=${polls}`, {
        method: 'POST',
        headers: { 'Content-Type': 'text/plain', Authorization: 'Bearer ' + live.token },
        body: OrangerBrowser.recordingPart(first, live.ends[lines - 1]),
        signal: AbortSignal.timeout(AnswerLimitMs),
      });
      answer = await response.json().catch(() => ({}));
    } catch (error) {
      response = null;
    }
    if (run !== live) return;
    if (response && response.status === 200) {
      live.answeredAt = performance.now();
      live.held = answer.lines;
      live.polls = polls;
      if ('entry' in answer || 'unranked' in answer || (endLineRead(live) && live.held === live.ends.length)) finished(answer);
    } else if (response && response.status === 503) {
      live.answeredAt = performance.now();
      await sleep(1000 * (Number(response.headers.get('Retry-After')) || 1));
    } else if (response && response.status === 409 && endLineRead(live)) {
      // The answer to the end line was lost: the run has ended with it.
      finished(await endedRun(live));
    } else if (response && Refusals.includes(response.status)) {
      stop(`The live stream stopped: ${sentence(answer.error) || `the board answered ${response.status}`}.`, false);
    } else if (performance.now() - live.answeredAt > GiveUpAfterMs) {
      stop('The live stream stopped: the board has not answered for a minute.', false);
    } else {
      await sleep(RetryAfterLossMs);
    }
  }

  // Whether the recording's end line has been read: the game has ended.
  function endLineRead(live) {
    const count = live.ends.length;
    return count > 1 && OrangerBrowser.recordingPart(live.ends[count - 2]).startsWith('# end ');
  }

  // How the ended run stands on the board, as the answer to its end line
  // would have said.
  async function endedRun(live) {
    try {
      const run = await (await fetch(live.url)).json();
      if (run.entry === null || run.entry === undefined) return {};
      return { entry: await (await fetch(new URL(`api/runs/${run.entry}`, page.board))).json() };
    } catch (error) {
      return {};
    }
  }

  // The run's end line has gone: the board's answer says how it ranked.
  function finished(answer) {
    run = null;
    wentLive();
    page.say(answer.entry ? page.entrySentence(answer.entry)
      : answer.unranked ? `The run is not on the board: ${answer.unranked}.` : 'The live run has ended.');
  }

  // Stops going live, saying `why`; the board is told unless it has
  // refused the run.
  async function stop(why, tell = true) {
    if (!run) return;
    stopButton.blur();
    wentLive();
    if (!tell) {
      run = null;
      page.warn(why);
      return;
    }
    const answer = await end();
    page.say(answer.entry ? `${why} ${page.entrySentence(answer.entry)}` : why);
  }

  // The run is live no more; its address still shows it.
  function wentLive() {
    stopButton.hidden = true;
    label.textContent = 'Was live: ';
  }

  // Ends the live run at the board; gives its answer, empty when none came.
  async function end() {
    const { url, token } = run;
    run = null;
    try {
      const response = await fetch(url, { method: 'DELETE', headers: { Authorization: 'Bearer ' + token }, keepalive: true });
      return await response.json();
    } catch (error) {
      return {};
    }
  }

  return { offer, allow };
})();
