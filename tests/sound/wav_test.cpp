// The WAV recording: a valid 16-bit mono file whose samples are the voice's.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "media/sound/wav.h"

namespace {

// Assembles `bytes` little-endian bytes from `at`, highest first: bytes 0x34, 0x12 read as 2 give
// 0x1234.
std::uint32_t little(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | b[at + i];
    return v;
}

// The recorder and a second voice get the same 600 ticks (on for 583, 440 for the first 300), so
// the file's samples must equal the rendered ones; the block closes the recorder before the file
// is read.
TEST(Wav, RecordsTheVoiceAsSixteenBitMono) {
    const auto path = std::filesystem::temp_directory_path() / "sound_test_record.wav";
    std::vector<float> expected;
    {
        media::WavRecorder recorder(path.string());
        media::SquareVoice voice;
        for (int i = 0; i < 600; ++i) {
            const media::SpeakerTick tick{i < 583, i < 300 ? 440 : 0};
            recorder.add(tick);
            voice.addTick(tick, expected);
        }
        voice.flush(expected);
        recorder.finish();
        EXPECT_EQ(recorder.samplesWritten(), expected.size());
    }
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), {}};
    std::filesystem::remove(path);
    // A 44-byte header, then 2 bytes per sample.
    ASSERT_EQ(b.size(), 44 + 2 * expected.size());
    EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "RIFF");
    // The RIFF size counts every byte after its first 8.
    EXPECT_EQ(little(b, 4, 4), b.size() - 8);
    EXPECT_EQ(std::string(b.begin() + 8, b.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(little(b, 20, 2), 1u);      // PCM
    EXPECT_EQ(little(b, 22, 2), 1u);      // mono
    EXPECT_EQ(little(b, 24, 4), 48000u);  // rate
    EXPECT_EQ(little(b, 34, 2), 16u);     // bits
    EXPECT_EQ(little(b, 40, 4), 2 * expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        // The int16 cast restores the sign; one 16-bit step of tolerance allows for rounding.
        const auto pcm = static_cast<std::int16_t>(little(b, 44 + 2 * i, 2));
        ASSERT_NEAR(pcm / 32767.0, expected[i], 1.0 / 32767) << i;
    }
}

// Constructing with a path in a folder that does not exist must throw.
TEST(Wav, UnwritablePathIsReported) {
    EXPECT_THROW(media::WavRecorder("/nonexistent-dir/x.wav"), std::runtime_error);
}

}  // namespace
