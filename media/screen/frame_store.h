// The frame store's bytes, for putFrame.
#pragma once

#include <cstdint>
#include <span>

namespace media {

std::span<const std::uint8_t> frameStoreBytes();

}  // namespace media
