// Watching a run of the board while it is played (?live=ID): its recording's
// lines come as the board's event stream, each event with the polls the
// player's game has made. What came before the start is caught up on at
// once, then the program follows the player about a second behind (see
// media/web/live_replay.h). The stream resumes by itself after a lost
// connection, from the last line it had.
'use strict';

const OrangerWatchLive = (() => {
  // The run's lines and the player's polls that came before the program
  // started; null once it runs and takes them as they come.
  let before = { text: '', polls: 0 };
  let source = null;
  // How the run ended, once the board has said so.
  let endReason = null;
  let page = null;
  let offered = false;

  // Opens the stream of run `id` at `board`. `ready(name)` once its header
  // has come (the page offers to watch it), `failed(sentence)` when it
  // cannot be watched or followed, `say(sentence)` for how it ended.
  async function open(board, id, speech) {
    page = speech;
    let name = `the live run ${id}`;
    try {
      const response = await fetch(new URL(`api/live/${id}`, board));
      if (!response.ok) throw new Error(`the board answered ${response.status}`);
      const run = await response.json();
      name = `${run.name}'s live run`;
    } catch (error) {
      page.failed(`The live run ${id} cannot be watched: ${error.message || error}.`);
      return;
    }
    source = new EventSource(new URL(`api/live/${id}/lines?from=0`, board));
    source.onmessage = (event) => {
      const { polls, lines } = JSON.parse(event.data);
      const text = lines.map((line) => line + '\n').join('');
      if (before) {
        before.text += text;
        before.polls = polls;
        const fault = OrangerBrowser.readRecording(before.text);
        if (fault) fail(`${name} cannot be watched: ${fault}.`);
        else if (!offered) page.ready(name);
        offered = true;
        return;
      }
      const fault = OrangerBrowser.liveLines(text, polls);
      if (fault) fail(`${name} cannot be followed: ${fault}.`);
    };
    source.addEventListener('end', (event) => {
      endReason = JSON.parse(event.data).reason;
      source.close();
      sayWhenShown();
    });
    source.onerror = () => {
      if (source.readyState === EventSource.CLOSED) fail(`${name} cannot be followed: the board's stream stopped.`);
    };
  }

  function fail(sentence) {
    source.close();
    page.failed(sentence);
  }

  // The program starts: it takes what has come so far, and the rest as it
  // comes.
  function start() {
    OrangerBrowser.readRecording(before.text);
    OrangerBrowser.watchLive(before.polls);
    before = null;
  }

  // Says how the run ended once the replay has come as far.
  function sayWhenShown() {
    if (before === null && !OrangerBrowser.liveCaughtUp() && document.body.dataset.ended === undefined) {
      setTimeout(sayWhenShown, 250);
      return;
    }
    page.say(`The live run has ended: ${endReason}.`);
  }

  // What the page says when the program has ended, or nothing to say it
  // later.
  function endedSentence() {
    return endReason ? `The live run has ended: ${endReason}.` : null;
  }

  return { open, start, endedSentence };
})();
