#include "media/screen/frame_store.h"

#include <array>
#include <string>

#include "media/media.h"

namespace media {

namespace {

// 27 frames of 1604 bytes in one block: ship bank 0..9, alien bank 10..18,
// blast bank 19..26. Empty (all zero) until the banks are loaded.
std::array<std::uint8_t, FrameStoreBytes> store{};

}  // namespace

std::span<std::uint8_t> frameStoreFrom(int first) {
    if (first < 0 || first >= FrameCount) {
        fatalError("Illegal function call", "frame store: there is no frame " + std::to_string(first));
    }
    return std::span<std::uint8_t>(store).subspan(static_cast<std::size_t>(first) * FrameBytes);
}

std::span<const std::uint8_t> frameStoreBytes() { return store; }

}  // namespace media
