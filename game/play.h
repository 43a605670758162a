// The steps of play that call one another: the main tick's wave and ship
// steps, the laser flight inside a ship step and the bomb fall inside a wave
// step. Shared by the game's own files and its tests.
#pragma once

#include <cstdint>

namespace game {

// The ship is frame 0 with its top edge on this row.
constexpr int ShipFrame = 0;
constexpr int ShipY = 159;

// Sets lives and score for a fresh game; the level sequencer then runs it.
void newGame();

// Runs main ticks (wave step, then ship step) while waveId still holds kind.
void runWave(std::int16_t kind);

// Advances the running wave by one step; does nothing while waveId is 0.
void waveStep();

// One ship step: reads at most one key, moves, fires (the whole flight runs
// inside), ends the game on ESC, redraws the ship.
void shipStep();

// The same without the fire key: used by every beam step and by the blast of
// a left-beam hit.
void shipStepNoFire();

// Warning, then the fall to the bottom of the play field with one ship step
// per bomb step; a strike costs a life and restarts the wave.
void dropBomb();

// The supported nesting of flights and bomb falls: 10000 bomb falls, each with
// a flight fired during it. One more stops the program with "Out of memory".
constexpr int MaxNestingDepth = 20000;

}  // namespace game
