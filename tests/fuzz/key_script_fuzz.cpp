// Any bytes as a key script or a recording: either events and a header or a
// KeyScriptError naming the line; no other exception and no memory fault.
// Recordings are shared between players, so their headers are outside input.
#include <cstdint>
#include <string_view>

#include "media/input/key_recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    try {
        const media::Recording recording = media::parseRecording(script);
        for (const auto& event : recording.events) {
            if (event.key.empty() || event.key.size() > 2) __builtin_trap();
            // Every key a script can hold can be written back into one.
            if (media::keyValue(media::keyName(event.key)) != event.key) __builtin_trap();
        }
        if (recording.marked && recording.version.empty()) __builtin_trap();
        media::versionMismatch(recording, "1.0.0");
    } catch (const media::KeyScriptError&) {
    }
    return 0;
}
