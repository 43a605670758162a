/*
 * Converts banks between their in-memory form and file bytes. encodeBank writes the 7-byte header
 * (marker, then segment, offset and data length as little-endian words), followed by each frame's
 * width word, height word and pixels. decodeBank checks that same layout before rebuilding the
 * Bank. readBank and writeBank wrap these around whole-file reads and writes, and every refusal is
 * thrown as GrhError.
 */
#include "bank.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace grh {
namespace {

// Low byte first. Only 16 bits are stored, which is why encodeBank caps the frame count: 40 frames
// give 40 × 1604 = 64160 data bytes, which still fits.
void putWord(std::vector<std::uint8_t>& out, unsigned w) {
    out.push_back(static_cast<std::uint8_t>(w & 0xFF));
    out.push_back(static_cast<std::uint8_t>(w >> 8));
}

// The caller must keep at + 1 inside the span; decodeBank's size checks make sure of this before
// any read.
unsigned wordAt(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

}  // namespace

std::vector<std::uint8_t> encodeBank(const Bank& bank) {
    if (bank.frames.empty()) throw GrhError("a bank needs at least one frame");
    // Without this cap the length word would wrap, and the file would announce fewer bytes than it
    // holds.
    if (bank.frames.size() > static_cast<std::size_t>(MaxFrames))
        throw GrhError("a bank holds at most " + std::to_string(MaxFrames) + " frames, not " +
                       std::to_string(bank.frames.size()));
    // For example, 10 frames give 16040 data bytes, so the file is 16047 bytes long.
    const unsigned length = static_cast<unsigned>(bank.frames.size()) * FrameBytes;
    std::vector<std::uint8_t> out;
    out.reserve(HeaderBytes + length);
    out.push_back(Marker);
    putWord(out, bank.segment);
    putWord(out, bank.offset);
    putWord(out, length);
    for (const Frame& f : bank.frames) {
        // 320 is 40 pixels × 8, and decodeBank refuses any other value.
        putWord(out, FrameSide * 8);  // width in bits
        putWord(out, FrameSide);
        out.insert(out.end(), f.begin(), f.end());
    }
    return out;
}

Bank decodeBank(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < HeaderBytes)
        throw GrhError("not a bank file: " + std::to_string(bytes.size()) +
                       " bytes, shorter than the 7-byte header");
    if (bytes[0] != Marker) throw GrhError("not a bank file: the first byte is not the marker 0xFD");
    // The length word sits at bytes 5–6, after the marker, segment and offset.
    const unsigned length = wordAt(bytes, 5);
    const std::size_t held = bytes.size() - HeaderBytes;
    // The match must be exact, so both trailing bytes and a short file are refused.
    if (held != length)
        throw GrhError("malformed bank: the header announces " + std::to_string(length) +
                       " data bytes but the file holds " + std::to_string(held));
    // Zero is refused here just as encodeBank refuses an empty bank. Together with the check
    // above, every frame read below lies wholly inside the bytes.
    if (length == 0 || length % FrameBytes != 0)
        throw GrhError("malformed bank: " + std::to_string(length) +
                       " data bytes are not a whole number of 1604-byte frames");
    Bank bank;
    bank.segment = static_cast<std::uint16_t>(wordAt(bytes, 1));
    bank.offset = static_cast<std::uint16_t>(wordAt(bytes, 3));
    for (std::size_t at = HeaderBytes; at < bytes.size(); at += FrameBytes) {
        const unsigned widthBits = wordAt(bytes, at);
        const unsigned height = wordAt(bytes, at + 2);
        if (widthBits != FrameSide * 8 || height != FrameSide)
            throw GrhError("malformed bank: frame " + std::to_string(bank.frames.size()) +
                           " has width word " + std::to_string(widthBits) + " and height " +
                           std::to_string(height) + ", not 320 and 40");
        Frame f;
        // This skips the frame's 4 bytes of width and height words.
        std::copy_n(bytes.begin() + at + 4, FramePixels, f.begin());
        bank.frames.push_back(f);
    }
    return bank;
}

std::vector<std::uint8_t> readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw GrhError("cannot open " + path.string() + " for reading");
    // Reads the whole file; an empty file gives an empty vector, which decodeBank then refuses.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw GrhError("cannot open " + path.string() + " for writing");
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The flush is checked so that a failed write is not silent.
    if (!out.flush()) throw GrhError("cannot write " + path.string());
}

Bank readBank(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> bytes = readFileBytes(path);
    try {
        // Decoding errors gain the path here; readFileBytes is outside the try because its own
        // message already names the path.
        return decodeBank(bytes);
    } catch (const GrhError& e) {
        throw GrhError(path.string() + ": " + e.what());
    }
}

void writeBank(const std::filesystem::path& path, const Bank& bank) {
    writeFileBytes(path, encodeBank(bank));
}

}  // namespace grh
