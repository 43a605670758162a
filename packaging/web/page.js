// The page around the game: the start button that lets the browser play
// sound, the reset of the high score, and the button to start again once
// the program has ended.
'use strict';

const page = (() => {
  const startButton = document.getElementById('start');
  const restartButton = document.getElementById('restart');
  const resetButton = document.getElementById('reset');
  const status = document.getElementById('status');
  let freshHighScore = null;
  let started = false;

  function say(text) {
    status.textContent = text;
  }

  // The first click or key only starts the game: browsers allow sound only
  // from a player's action, and the game's own first key must not be eaten.
  async function start(event) {
    if (started || startButton.disabled) return;
    started = true;
    event.preventDefault();
    event.stopImmediatePropagation();
    window.removeEventListener('keydown', start, true);
    startButton.hidden = true;
    const sound = await OrangerBrowser.startSpeaker();
    document.body.dataset.sound = sound ? 'on' : 'off';
    say(sound ? '' : 'No sound output: playing silently.');
    OrangerBrowser.run(document.getElementById('box'), ended);
  }

  function ended(exitStatus, reason) {
    document.body.dataset.ended = String(exitStatus);
    say(exitStatus === 0 ? 'The game has ended.' : 'The game stopped' + (reason ? ': ' + reason : '.'));
    restartButton.hidden = false;
    restartButton.focus();
  }

  async function reset() {
    // Keys go to the game, not to this button.
    resetButton.blur();
    if (!freshHighScore) return;
    if (!window.confirm('Reset the stored high score to 0?')) return;
    Module.FS.writeFile('/game/orscore.hi', freshHighScore);
    await OrangerBrowser.storeHighScore(freshHighScore);
    say('The high score is 0 again.');
  }

  async function ready() {
    try {
      freshHighScore = await OrangerBrowser.prepareFiles();
    } catch (error) {
      say('The game could not be loaded: ' + error);
      return;
    }
    document.body.dataset.readyAt = String(performance.now());
    startButton.disabled = false;
    startButton.textContent = 'Click or press a key to start';
    startButton.focus();
    startButton.addEventListener('click', start);
    window.addEventListener('keydown', start, true);
    resetButton.addEventListener('click', reset);
    restartButton.addEventListener('click', () => window.location.reload());
  }

  return { ready };
})();

var Module = {
  print: (text) => console.log(text),
  printErr: (text) => console.error(text),
  onRuntimeInitialized: () => page.ready(),
};
