/*
 * The screen composed and smoothly stretched to a fixed size, with only the stretched rows whose
 * composed rows changed being redrawn. composed_ is allocated at TextPictureSize, and each update
 * uses only the current mode's picture size within it. Each mode has its own SmoothStretch plan
 * for the same output size.
 */
#include "media/screen/stretched_screen.h"

namespace media {

StretchedScreen::StretchedScreen(Size size)
    : size_(size),
      composed_(static_cast<std::size_t>(TextPictureSize.width * TextPictureSize.height)),
      stretched_(static_cast<std::size_t>(size.width * size.height)),
      graphics_(GraphicsPictureSize, size),
      text_(TextPictureSize, size) {}

std::span<const RowRange> StretchedScreen::update() {
    takeSnapshot(*snapshot_);
    const Size size = pictureSize(snapshot_->mode);
    const std::span<Argb> composed(composed_.data(), static_cast<std::size_t>(size.width * size.height));
    composePicture(*snapshot_, composed);
    rows_.take(composed, size);
    SmoothStretch& stretch = snapshot_->mode == DisplayMode::Graphics ? graphics_ : text_;
    changed_.clear();
    // Each run of changed composed rows maps to the contiguous target rows that read it. Clearing
    // rows_ afterwards makes the next update report only later changes.
    for (const RowRange& run : rows_.runs(8)) {
        const RowRange target = stretch.targetRowsReading(run);
        stretch.drawRows(composed, target, stretched_.data() + target.first * size_.width, size_.width);
        changed_.push_back(target);
    }
    rows_.clear();
    return changed_;
}

}  // namespace media
