// The screen as a video shows it: composed and stretched to the video's size
// as the window stretches it, again only in the rows that changed since the
// last look. The runner's and the page's videos both take their pictures
// from it.
#pragma once

#include <memory>
#include <span>
#include <vector>

#include "media/screen/changed_rows.h"
#include "media/screen/compose.h"
#include "media/screen/display.h"
#include "media/screen/layout.h"
#include "media/screen/stretch.h"

namespace media {

class StretchedScreen {
public:
    explicit StretchedScreen(Size size);

    // Takes the screen as it stands; gives the rows of the stretched picture
    // that changed since the last call (all of them at the first, none for a
    // still picture).
    std::span<const RowRange> update();

    // size.width x size.height pixels, row by row.
    std::span<const Argb> pixels() const { return stretched_; }

private:
    Size size_;
    std::unique_ptr<DisplaySnapshot> snapshot_ = std::make_unique<DisplaySnapshot>();
    std::vector<Argb> composed_;
    ChangedRows rows_;  // of the composed picture
    std::vector<RowRange> changed_;  // of the stretched picture
    std::vector<Argb> stretched_;
    SmoothStretch graphics_, text_;
};

}  // namespace media
