/*
 * Records the speaker into a 16-bit mono WAV file tick by tick. Each add renders one SpeakerTick
 * through the SquareVoice into a reused buffer and appends it as little-endian PCM. A placeholder
 * header is written at creation, and finish flushes the voice's delayed samples and then rewrites
 * the header with the final sizes.
 */
#include "media/sound/wav.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace media {

namespace {

void putLittleEndian(std::uint8_t* at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::int16_t toPcm(float sample) {
    // Clamping before scaling keeps the range at -32767..32767, and nearbyint rounds half to even
    // in the default mode: for example, 0.2 scales to 6553.4 and becomes 6553, while -1.5 clamps
    // to -1 and becomes -32767.
    const float scaled = std::nearbyint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f);
    return static_cast<std::int16_t>(scaled);
}

constexpr int HeaderBytes = 44;

}  // namespace

WavRecorder::WavRecorder(const std::string& path, int sampleRate)
    : path_(path), file_(std::fopen(path.c_str(), "wb")), voice_(sampleRate) {
    if (!file_) throw std::runtime_error("cannot create " + path);
    // At this point written_ is 0, so the header carries a zero data size and the samples start at
    // byte 44.
    writeHeader();
}

WavRecorder::~WavRecorder() {
    try {
        // finish() can throw, and the exception must not leave the destructor, so a write failure
        // at destruction is lost.
        finish();
    } catch (const std::runtime_error&) {
    }
}

void WavRecorder::add(SpeakerTick tick) {
    if (!file_) return;
    buffer_.clear();
    voice_.addTick(tick, buffer_);
    write(buffer_);
}

void WavRecorder::finish() {
    if (!file_) return;
    buffer_.clear();
    voice_.flush(buffer_);
    write(buffer_);
    writeHeader();
    // release() hands the FILE over before fclose, so FileCloser never closes it a second time,
    // and any later finish() or add() sees a null file_ and returns.
    const bool closedCleanly = std::fclose(file_.release()) == 0;
    if (failed_ || !closedCleanly) throw std::runtime_error("cannot write " + path_);
}

void WavRecorder::write(const std::vector<float>& samples) {
    std::vector<std::uint8_t> bytes(samples.size() * 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        putLittleEndian(&bytes[2 * i], static_cast<std::uint16_t>(toPcm(samples[i])), 2);
    }
    if (std::fwrite(bytes.data(), 1, bytes.size(), file_.get()) != bytes.size()) failed_ = true;
    written_ += samples.size();
}

// RIFF header of a 16-bit mono PCM file holding the samples written so far.
void WavRecorder::writeHeader() {
    const auto rate = static_cast<std::uint32_t>(voice_.sampleRate());
    // The cap keeps 36 + dataBytes within 32 bits for the RIFF size field.
    const auto dataBytes = static_cast<std::uint32_t>(std::min<std::uint64_t>(written_ * 2, 0xFFFFFFFFu - 36));
    std::array<std::uint8_t, HeaderBytes> header{};
    auto text = [&](int at, const char* four) { std::copy_n(four, 4, header.begin() + at); };
    text(0, "RIFF");
    putLittleEndian(&header[4], 36 + dataBytes, 4);
    text(8, "WAVE");
    text(12, "fmt ");
    putLittleEndian(&header[16], 16, 4);        // format chunk size
    putLittleEndian(&header[20], 1, 2);         // PCM
    putLittleEndian(&header[22], 1, 2);         // mono
    putLittleEndian(&header[24], rate, 4);      // samples per second
    putLittleEndian(&header[28], rate * 2, 4);  // bytes per second
    putLittleEndian(&header[32], 2, 2);         // bytes per frame
    putLittleEndian(&header[34], 16, 2);        // bits per sample
    text(36, "data");
    putLittleEndian(&header[40], dataBytes, 4);
    if (std::fseek(file_.get(), 0, SEEK_SET) != 0 ||
        std::fwrite(header.data(), 1, header.size(), file_.get()) != header.size()) {
        failed_ = true;
    }
    // Going back to the end lets the next write append after the samples instead of overwriting
    // the header.
    std::fseek(file_.get(), 0, SEEK_END);
}

}  // namespace media
