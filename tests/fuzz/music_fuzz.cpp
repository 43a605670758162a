// Any bytes as a music string, played from the initial music settings until
// the queue has played out. A fatal stop ("Illegal function call") is an
// expected end; memory faults, hangs and waits that cannot end are not.
#include <cstdint>
#include <string_view>

#include "fuzz_program.h"
#include "media/media.h"
#include "media/platform.h"
#include "media/sound/sound_queue.h"
#include "media/time/clock.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view music(reinterpret_cast<const char*>(data), size);
    media::resetSound();
    fuzz::runAsProgram([music] {
        media::playMusic(music);
        // Background music: let it play out as the program would while it
        // went on with other work.
        if (media::soundActive()) {
            media::clock::advanceTo(
                media::platform().waitForSound(media::clock::now(), [] { return !media::soundActive(); }));
        }
    });
    media::resetSound();
    return 0;
}
