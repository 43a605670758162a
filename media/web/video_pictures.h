// The pictures of a video made on the page: the display at each refresh of
// virtual time, composed and stretched to the video's size as the window
// stretches it (only the rows that changed are stretched again), and handed
// to the page's video encoder when it changed: a still picture is written
// once and lasts until the next one.
#pragma once

#include <memory>
#include <vector>

#include "media/screen/changed_rows.h"
#include "media/screen/compose.h"
#include "media/screen/display.h"
#include "media/screen/layout.h"
#include "media/screen/stretch.h"

namespace media::web {

class VideoPictures {
public:
    explicit VideoPictures(Size size);

    // The display as it stands, at place `place` of the video's 60 a second.
    void picture(double place);

private:
    Size size_;
    std::unique_ptr<DisplaySnapshot> snapshot_ = std::make_unique<DisplaySnapshot>();
    std::vector<Argb> composed_;
    ChangedRows rows_;  // of the composed picture
    std::vector<Argb> stretched_;
    SmoothStretch graphics_, text_;
};

}  // namespace media::web
