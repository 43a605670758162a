// Bank files: a memory-image container (marker 0xFD, segment, offset and
// length words) whose data are consecutive 40x40 frames, each a width word
// of 320 (bits), a height word of 40 and 1600 colour bytes row by row.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace grh {

// Every refusal of the tool: the message says what is wrong and where.
struct GrhError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

constexpr int FrameSide = 40;
constexpr int FramePixels = FrameSide * FrameSide;
constexpr int FrameBytes = 4 + FramePixels;
constexpr int HeaderBytes = 7;
constexpr std::uint8_t Marker = 0xFD;
// The length word is 16 bits: 40 frames are the most a bank can hold.
constexpr int MaxFrames = 0xFFFF / FrameBytes;

// Colour indices row by row from the top-left pixel.
using Frame = std::array<std::uint8_t, FramePixels>;

struct Bank {
    // Kept only so that a bank unpacked and packed again is byte-identical;
    // the game never reads them.
    std::uint16_t segment = 0;
    std::uint16_t offset = 0;
    std::vector<Frame> frames;
};

std::vector<std::uint8_t> encodeBank(const Bank& bank);
Bank decodeBank(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path);
void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

Bank readBank(const std::filesystem::path& path);
void writeBank(const std::filesystem::path& path, const Bank& bank);

}  // namespace grh
