// The pictures of a video made on the page: the display at each refresh of
// virtual time, composed and stretched to the video's size as the window
// stretches it (only the rows that changed are stretched again), and handed
// to the page's video encoder when it changed: a still picture is written
// once and lasts until the next one.
#pragma once

#include "media/screen/layout.h"
#include "media/screen/stretched_screen.h"

namespace media::web {

class VideoPictures {
public:
    explicit VideoPictures(Size size);

    // The display as it stands, at place `place` of the video's 60 a second.
    void picture(double place);

private:
    Size size_;
    StretchedScreen screen_;
};

}  // namespace media::web
