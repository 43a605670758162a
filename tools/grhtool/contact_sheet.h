// The contact sheet: every frame of some banks enlarged, one row per bank,
// each frame labelled with its number in the frame store.
#pragma once

#include <string>
#include <vector>

#include "bank.h"
#include "png_io.h"

namespace grh {

struct LabelledBank {
    std::string title;  // shown above the bank's row
    int firstFrame;     // frame-store number of the bank's first frame
    Bank bank;
};

// The frame-store number of a bank's first frame, told by its size: the
// ship bank holds 10 frames from 0, the alien bank 9 from 10, the blast
// bank 8 from 19. Banks of other sizes count from 0.
int firstFrameOfBank(std::size_t frameCount);

RgbImage renderContactSheet(const std::vector<LabelledBank>& banks, int scale = 4);

}  // namespace grh
