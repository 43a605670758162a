#include "media/web/video_pictures.h"

#include "media/web/video_page.h"

namespace media::web {

VideoPictures::VideoPictures(Size size)
    : size_(size),
      composed_(static_cast<std::size_t>(TextPictureSize.width * TextPictureSize.height)),
      stretched_(static_cast<std::size_t>(size.width * size.height)),
      graphics_(GraphicsPictureSize, size),
      text_(TextPictureSize, size) {}

void VideoPictures::picture(double place) {
    takeSnapshot(*snapshot_);
    const Size size = pictureSize(snapshot_->mode);
    const std::span<Argb> composed(composed_.data(), static_cast<std::size_t>(size.width * size.height));
    composePicture(*snapshot_, composed);
    rows_.take(composed, size);
    const std::vector<RowRange> runs = rows_.runs(8);
    rows_.clear();
    if (runs.empty()) return;
    SmoothStretch& stretch = snapshot_->mode == DisplayMode::Graphics ? graphics_ : text_;
    for (const RowRange& run : runs) {
        const RowRange target = stretch.targetRowsReading(run);
        stretch.drawRows(composed, target, stretched_.data() + target.first * size_.width, size_.width);
    }
    // 0xAARRGGBB words on this little-endian machine: the bytes B, G, R, A.
    oranger_video_picture(place, stretched_.data(), size_.width, size_.height);
}

}  // namespace media::web
