// Placeholder until the sound queue lands: silent, no waits.
#include "media/media.h"
#include "media/sound_queue.h"

namespace media {

void playTone(int, float) {}
void playMusic(std::string_view) {}
SpeakerTick soundPlayerTick() { return {}; }
bool soundActive() { return false; }
void setSoundQueueObserver(std::function<void(const SoundEntry&)>) {}

}  // namespace media
