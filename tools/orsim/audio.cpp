#include "tools/orsim/audio.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace orsim {

namespace {

constexpr std::int16_t Amplitude = 8000;

void putWord(std::vector<char>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

std::vector<char> waveHeader(std::uint64_t samples) {
    const auto dataBytes = static_cast<std::uint32_t>(samples * 2);
    std::vector<char> header;
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    putWord(header, 36 + dataBytes, 4);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    putWord(header, 16, 4);              // format chunk size
    putWord(header, 1, 2);               // PCM
    putWord(header, 1, 2);               // mono
    putWord(header, AudioRate, 4);       // sample rate
    putWord(header, AudioRate * 2, 4);   // bytes per second
    putWord(header, 2, 2);               // bytes per frame
    putWord(header, 16, 2);              // bits per sample
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    putWord(header, dataBytes, 4);
    return header;
}

}  // namespace

AudioRecorder::AudioRecorder(const std::string& path) : out_(path, std::ios::binary | std::ios::trunc) {
    const std::vector<char> header = waveHeader(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
}

void AudioRecorder::speaker(double time, const media::SpeakerTick& tick) {
    renderUpTo(time);
    frequency_ = tick.active ? tick.frequency : 0;
}

void AudioRecorder::renderUpTo(double time) {
    const auto end = static_cast<std::uint64_t>(std::llround(std::max(0.0, time) * AudioRate));
    if (end <= samples_) return;
    std::vector<char> block;
    block.reserve(static_cast<std::size_t>(end - samples_) * 2);
    const double step = static_cast<double>(frequency_) / AudioRate;
    for (; samples_ < end; ++samples_) {
        std::int16_t value = 0;
        if (frequency_ > 0) {
            value = phase_ < 0.5 ? Amplitude : static_cast<std::int16_t>(-Amplitude);
            phase_ += step;
            phase_ -= std::floor(phase_);
        }
        block.push_back(static_cast<char>(value & 0xFF));
        block.push_back(static_cast<char>((value >> 8) & 0xFF));
    }
    out_.write(block.data(), static_cast<std::streamsize>(block.size()));
}

bool AudioRecorder::finish(double endTime) {
    renderUpTo(endTime);
    const std::vector<char> header = waveHeader(samples_);
    out_.seekp(0);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    out_.close();
    return static_cast<bool>(out_);
}

}  // namespace orsim
