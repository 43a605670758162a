#include "media/web/video_pictures.h"

#include "media/web/video_page.h"

namespace media::web {

VideoPictures::VideoPictures(Size size) : size_(size), screen_(size) {}

void VideoPictures::picture(double place) {
    if (screen_.update().empty()) return;
    // 0xAARRGGBB words on this little-endian machine: the bytes B, G, R, A.
    oranger_video_picture(place, screen_.pixels().data(), size_.width, size_.height);
}

}  // namespace media::web
