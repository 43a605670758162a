// The music language: note frequencies and lengths. playMusic (media.h)
// reads a string of it and queues its notes and rests.
#pragma once

#include <cstdint>

namespace media::music {

// Frequency in Hz of step 0..11 (C = 0) in octave 0..6: the top octave's
// value shifted right by 6 - octave bits, rounded half up.
int noteFrequency(int step, int octave);

// Units of a note or rest of length value 1..64 (n-th of a whole note) at
// `tempo` quarter notes per minute, before dots.
std::uint32_t lengthUnits(int tempo, int length);

}  // namespace media::music
