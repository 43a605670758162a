// The program's sleep on the page (see program_sleep.h): the program's stack
// is set aside, the browser runs its events, and a timer or the page's wake
// takes the program up again. A sleep that ends by the next display refresh
// ends in that refresh instead (Module.orangerWakeForRefresh), just before
// the page shows the picture: one task a refresh does both. After each run
// of the program the page looks whether it has something to show
// (Module.orangerProgramRan). Module.orangerWake wakes a sleep from the
// page's side (the video's encoders have caught up).
mergeInto(LibraryManager.library, {
  $OrangerSleep: { wake: null, timer: null, due: Infinity },
  $OrangerSleep__postset:
    'Module["orangerWakeForRefresh"] = function (time, period) {' +
    '  if (OrangerSleep.wake && OrangerSleep.due <= time + period / 2) OrangerSleep.wake();' +
    '};' +
    'Module["orangerAwaitsRefresh"] = function () { return OrangerSleep.due === 0; };' +
    'Module["orangerWake"] = function () { if (OrangerSleep.wake) queueMicrotask(OrangerSleep.wake); };',

  oranger_sleep__deps: ['$OrangerSleep'],
  oranger_sleep: function (milliseconds) {
    return Asyncify.handleSleep(function (wakeUp) {
      var wake = function () {
        if (OrangerSleep.wake !== wake) return;
        OrangerSleep.wake = null;
        OrangerSleep.due = Infinity;
        clearTimeout(OrangerSleep.timer);
        wakeUp();
        if (Module['orangerProgramRan']) Module['orangerProgramRan']();
      };
      OrangerSleep.wake = wake;
      if (milliseconds >= 0) {
        OrangerSleep.due = performance.now() + milliseconds;
        OrangerSleep.timer = setTimeout(wake, milliseconds);
      } else if (milliseconds === -2) {
        // Until the next refresh: due at once, with no timer of its own.
        OrangerSleep.due = 0;
      }
    });
  },

  // The page stops its sound clock and suspends its audio output while the
  // program rests in a key wait (Module.orangerRestChanged).
  oranger_rest_changed: function (resting) {
    if (Module['orangerRestChanged']) Module['orangerRestChanged'](resting !== 0);
  },

  // The program may only be taken up again with none of its code running:
  // after the event that woke it has been handled.
  oranger_wake__deps: ['$OrangerSleep'],
  oranger_wake: function () {
    if (OrangerSleep.wake) queueMicrotask(OrangerSleep.wake);
  },
});
