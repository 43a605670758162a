// The --audio recording: speaker ticks that come only while sound plays end
// up at their virtual time in one continuous WAV file.
#include "tools/orsim/audio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/runner/process.h"

namespace orsim {
namespace {

constexpr double Tick = media::SoundTickSeconds;
constexpr int Rate = 48000;

std::vector<std::int16_t> samplesOf(const std::string& wav) {
    std::vector<std::int16_t> samples;
    for (std::size_t at = 44; at + 1 < wav.size(); at += 2) {
        samples.push_back(static_cast<std::int16_t>(static_cast<std::uint8_t>(wav[at]) |
                                                    (static_cast<std::uint8_t>(wav[at + 1]) << 8)));
    }
    return samples;
}

// Seconds from `from` at which the recording is audible, as [first, last].
std::pair<double, double> audibleSpan(const std::vector<std::int16_t>& samples, double from, double to) {
    std::size_t first = 0, last = 0;
    bool found = false;
    for (auto i = static_cast<std::size_t>(from * Rate); i < samples.size() && i < to * Rate; ++i) {
        if (std::abs(samples[i]) < 1000) continue;
        if (!found) first = i;
        found = true;
        last = i;
    }
    return {static_cast<double>(first) / Rate, static_cast<double>(last) / Rate};
}

TEST(Audio, ActivitiesLandAtTheirTimeWithSilenceBetweenAndAfter) {
    testing_support::TempDir dir;
    const std::string path = (dir.path() / "a.wav").string();
    {
        AudioRecorder audio(path);
        // Two activities of the player on grids of their own: 33 ticks of
        // 440 Hz from 1.0 s, then 66 ticks of 880 Hz from 2.5 s.
        auto play = [&audio](double start, int frequency, int ticks) {
            for (int k = 1; k <= ticks; ++k) audio.speaker(start + k * Tick, {true, frequency});
            audio.speaker(start + (ticks + 1) * Tick, {});  // found the queue empty
        };
        play(1.0 - Tick, 440, 33);
        play(2.5 - Tick, 880, 66);
        ASSERT_TRUE(audio.finish(4.0));
    }
    const std::vector<std::int16_t> samples = samplesOf(testing_support::readFile(path));
    EXPECT_NEAR(static_cast<double>(samples.size()) / Rate, 4.0, 0.002);

    const double delay = 0.001;  // the voice's smoothing may shift edges by about a millisecond
    const auto [firstStart, firstEnd] = audibleSpan(samples, 0.0, 2.0);
    EXPECT_NEAR(firstStart, 1.0, delay);
    EXPECT_NEAR(firstEnd, 1.0 + 33 * Tick, delay);
    const auto [secondStart, secondEnd] = audibleSpan(samples, 2.0, 4.0);
    EXPECT_NEAR(secondStart, 2.5, delay);
    EXPECT_NEAR(secondEnd, 2.5 + 66 * Tick, delay);
}

}  // namespace
}  // namespace orsim
