// The virtual clock that paces the program: every media operation charges
// the time its work would take on the slow machine the game was made for
// (see pacing_costs.h), and the backend keeps real time in step with it.
#pragma once

namespace media::clock {

// Virtual seconds since the program started.
double now();

// Advances the clock by `seconds` of work and lets the backend pace.
void charge(double seconds);

// Moves the clock forward to `time` (never back), after a wait that the
// backend measured, and lets the backend pace.
void advanceTo(double time);

}  // namespace media::clock
