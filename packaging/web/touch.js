// The page's controls for touch screens: each button with `data-key` types
// that key, left and right repeating while held as the pad's d-pad does; a
// tap on the picture itself is the space key, which leaves every wait for
// any key. Several fingers work at once (move while firing). Keys typed here
// are the game's like any other; the pause is the page's own.
'use strict';

const OrangerTouch = (() => {
  // What each control does: a key by its code name, a character typed, or
  // the page's pause.
  const Actions = {
    left: { code: 'ArrowLeft', repeats: true },
    right: { code: 'ArrowRight', repeats: true },
    space: { code: 'Space' },
    enter: { code: 'Enter' },
    esc: { code: 'Escape' },
    j: { text: 'j' },
    n: { text: 'n' },
    pause: { pause: true },
  };

  function act(action) {
    if (action.pause) OrangerBrowser.togglePause();
    else if (action.text) OrangerBrowser.typeText(action.text);
    else OrangerBrowser.actOnKey(action.code);
    return Boolean(action.repeats);
  }

  // Holds `action` from a finger's (or the mouse's) press on `element` to
  // its lift, wherever the finger goes meanwhile; with `fingersOnly`, not
  // for the mouse.
  function holdOn(element, action, { fingersOnly = false } = {}) {
    element.addEventListener('pointerdown', (event) => {
      if (fingersOnly && event.pointerType === 'mouse') return;
      event.preventDefault();
      if (element.setPointerCapture) element.setPointerCapture(event.pointerId);
      element.classList.add('down');
      OrangerBrowser.hold('touch ' + event.pointerId, true, () => act(action));
    });
    const lift = (event) => {
      element.classList.remove('down');
      OrangerBrowser.hold('touch ' + event.pointerId, false);
    };
    for (const type of ['pointerup', 'pointercancel', 'lostpointercapture']) element.addEventListener(type, lift);
  }

  // Wires the controls of `stage` and the picture in `box`; nothing reaches
  // the game before the program runs.
  function attach(stage, box) {
    for (const element of stage.querySelectorAll('[data-key]')) {
      const action = Actions[element.dataset.key];
      if (action) holdOn(element, action);
    }
    // A click on the picture on the desktop only gives it the focus.
    holdOn(box, Actions.space, { fingersOnly: true });
    stage.addEventListener('contextmenu', (event) => event.preventDefault());
  }

  // Whether this screen is touched rather than pointed at.
  function isTouchScreen() {
    return window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  }

  return { attach, isTouchScreen };
})();
