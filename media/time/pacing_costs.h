// The virtual time that each kind of media work costs: the program runs as on
// a slow PC whose drawing goes through the video memory byte by byte.
//
// How the values were chosen: a main tick of play is one 40x40 alien frame,
// one 40x40 ship frame, two flank boxes of about 50 pixels and one key poll,
// i.e. 4 calls, 3300 pixels written and 1 poll. With 0.15 ms a call or poll
// and 2.2 us a pixel it costs 5 x 0.15 ms + 3300 x 2.2 us = 8.0 ms, so the
// 279-step fly-by lasts about 2.2 s and a 3000-step wave about 24 s. Reading
// a pixel costs half of writing one. A character cell is printed like a call
// of its own (the video BIOS drew it). One delayLoop iteration is 0.5 ms,
// which gives the title's flashing 0.6 s per colour and the ending's story
// lines 2 to 3.6 s. A file byte costs about a pixel, so a 16 KB bank loads in
// some 35 ms.
#pragma once

namespace media::costs {

constexpr double Call = 0.15e-3;
constexpr double PixelWritten = 2.2e-6;
constexpr double PixelRead = 1.1e-6;
constexpr double Character = 0.15e-3;
constexpr double DelayIteration = 0.5e-3;
constexpr double FileByte = 2.2e-6;

}  // namespace media::costs
