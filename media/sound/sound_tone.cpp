// playTone: one tone of a frequency and a length in clock ticks.
#include <cmath>

#include "media/media.h"
#include "media/sound/sound_program.h"

namespace media {

void playTone(int frequency, float duration) {
    if (!(duration >= 0.0f) || std::nearbyint(duration) >= 65536.0f) {
        sound::illegalFunctionCall("playTone");
    }
    if (duration == 0.0f) {
        stopAllSound();
        return;
    }
    // 22 units per clock tick, rounded half to even (the default rounding).
    const float units = std::fmin(std::nearbyint(duration * 22.0f), float(sound::MaxUnits));
    if (units == 0.0f) return;  // too short to sound: no sound, no wait

    if (sound::musicSettings().foreground) sound::waitWhileBusy();

    // 1..36 Hz cannot be made by the timer; anything outside 16 bits is
    // negative to the 16-bit argument.
    if (frequency < 0 || (frequency >= 1 && frequency <= 36) || frequency > 32767) {
        sound::illegalFunctionCall("playTone");
    }
    sound::queueEntry({SoundEntry::Kind::Tone, frequency,
                       sound::ticksOfUnits(static_cast<std::uint32_t>(units))});
    sound::startQueue();
}

}  // namespace media
