// The region fill on a Canvas: a queue of painted runs carried on up and down.
#pragma once

#include <cstddef>
#include <cstdint>

#include "media/screen/canvas.h"

namespace media {

// Entries the fill queue holds. The game's fills (logo, announcements, GAME
// OVER) never hold more than ten at once; a comb of one-pixel teeth across
// the whole screen needs 160.
constexpr std::size_t FillQueueCapacity = 4096;

struct FillResult {
    bool overflow = false;  // the queue could not take another entry; the fill stopped there
    int pixelsRead = 0;
    int pixelsWritten = 0;
};

// Paints with `paint` every pixel 4-connected to (x, y) through pixels not of
// colour `border`, except that a run that was wholly `paint` already is not
// carried on (the seed run always is). A seed off the Screen or on a border
// pixel paints nothing.
FillResult fillRegion(Canvas& canvas, int x, int y, std::uint8_t paint, std::uint8_t border,
                      std::size_t capacity = FillQueueCapacity);

}  // namespace media
