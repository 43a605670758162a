// Text output shared by the media operations and the fatal report.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "media/screen/screen_state.h"

namespace media {

// The field that printNumber prints: a blank or "-", the digits of |n| and
// one blank.
std::string numberField(std::int16_t n);

// Prints at the cursor of whichever screen is shown, wrapping and scrolling;
// the caller holds screen.mutex. Returns the work done, for pacing.
struct TextWork {
    int characters = 0;
    int pixelsMoved = 0;  // by scrolling the graphics Screen
};
TextWork writeText(ScreenState& screen, std::string_view text, bool endLine);

}  // namespace media
