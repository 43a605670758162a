/*
 * Plays a tune by handing each of its strings to media::playMusic in order.
 */
#include "screens/tunes.h"

#include "media/media.h"

namespace screens {

void playTune(std::span<const std::string_view> tune) {
    for (std::string_view music : tune) media::playMusic(music);
}

}  // namespace screens
