// The program's one way to wait on the page: it yields to the browser, its
// stack set aside, until the time has passed or the page wakes it.
#pragma once

namespace media::web {

constexpr double ForeverMilliseconds = -1;
// Sleeps until the page's next display refresh.
constexpr double UntilRefreshMilliseconds = -2;

extern "C" {
// Returns once `milliseconds` have passed (never, for ForeverMilliseconds;
// at the next display refresh, for UntilRefreshMilliseconds) or wakeProgram()
// was called, whichever comes first.
void oranger_sleep(double milliseconds);
// Wakes the program's sleep, once the page's event that asks for it is done;
// nothing when the program does not sleep.
void oranger_wake();
// Tells the page that the program rests in a key wait (1) or goes on (0).
void oranger_rest_changed(int resting);
}

inline void programSleep(double milliseconds) { oranger_sleep(milliseconds); }
inline void wakeProgram() { oranger_wake(); }

}  // namespace media::web
