// Records the speaker into a WAV file (16-bit mono PCM, 48000 Hz by
// default): fed one SpeakerTick per sound tick, rendered by the same voice
// as the desktop's.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "media/sound/sound_queue.h"
#include "media/sound/synth.h"

namespace media {

class WavRecorder {
public:
    // Creates the file; throws std::runtime_error if it cannot.
    explicit WavRecorder(const std::string& path, int sampleRate = 48000);
    ~WavRecorder();  // finish(), errors ignored
    WavRecorder(const WavRecorder&) = delete;
    WavRecorder& operator=(const WavRecorder&) = delete;

    // What the speaker does for one sound tick.
    void add(SpeakerTick tick);

    // Writes the samples still held back and completes the header; throws
    // std::runtime_error if the file cannot be written. Later calls do
    // nothing.
    void finish();

    std::uint64_t samplesWritten() const { return written_; }

private:
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    void write(const std::vector<float>& samples);
    void writeHeader();

    std::string path_;
    std::unique_ptr<std::FILE, FileCloser> file_;
    SquareVoice voice_;
    std::vector<float> buffer_;
    std::uint64_t written_ = 0;
    bool failed_ = false;
};

}  // namespace media
