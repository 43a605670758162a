// What the page hands to itself across a restart (the program runs once a
// page): a recording to watch, a video to make, a word to say. Kept in the
// tab's session storage and taken once.
'use strict';

const OrangerRestartNotes = (() => {
  // Keeps `value` (as JSON) under `key`; gives whether it could.
  function keep(key, value) {
    try {
      sessionStorage.setItem(key, JSON.stringify(value));
      return true;
    } catch (error) {
      return false;
    }
  }

  // The value kept under `key`, removed; null when there is none.
  function take(key) {
    try {
      const kept = sessionStorage.getItem(key);
      sessionStorage.removeItem(key);
      return kept ? JSON.parse(kept) : null;
    } catch (error) {
      return null;
    }
  }

  return { keep, take };
})();
