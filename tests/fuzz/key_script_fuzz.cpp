// Any bytes as the runner's key script: either events or a KeyScriptError
// naming the line; no other exception and no memory fault.
#include <cstdint>
#include <string_view>

#include "media/input/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    try {
        for (const auto& event : media::parseKeyScript(script)) {
            if (event.key.empty() || event.key.size() > 2) __builtin_trap();
        }
    } catch (const media::KeyScriptError&) {
    }
    return 0;
}
