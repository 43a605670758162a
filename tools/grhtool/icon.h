// Desktop icons drawn from a frame of a bank: the 40x40 frame scaled to a
// square by nearest neighbour, in the game's default palette, with every
// black pixel made transparent so the ship stands on any background.
#pragma once

#include <cstdint>
#include <vector>

#include "bank.h"

namespace grh {

// The largest icon side drawn; desktops ask for 512 at most.
constexpr int MaxIconSize = 1024;

struct IconImage {
    int size = 0;
    std::vector<std::uint8_t> rgba;  // 4 bytes a pixel, row by row
};

// Refuses a frame the bank does not hold and a size outside 1..MaxIconSize.
IconImage renderIcon(const Bank& bank, int frame, int size);

}  // namespace grh
