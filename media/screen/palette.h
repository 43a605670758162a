// The default colour table of the 256-colour Screen.
#pragma once

#include <array>

#include "media/screen/display.h"

namespace media {

using Palette = std::array<Rgb6, 256>;

// The 16 base colours, a 16-step grey ramp, nine blocks of 24 hues and eight
// blacks, as the VGA loads them.
const Palette& defaultPalette();

}  // namespace media
