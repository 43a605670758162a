// The speaker's voice as samples: a band-limited square wave at the
// frequency the timer divisor really gives, silent for frequency 0, rests
// and gaps, advanced on the exact sound-tick grid (2048 / 1193180 s a tick,
// with the fractional samples carried so that no drift accumulates).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "media/sound/sound_queue.h"

namespace media {

class SquareVoice {
public:
    static constexpr float DefaultLevel = 0.2f;  // about -14 dB below full scale
    // Each edge is spread over this many samples on either side; the output
    // is delayed by as many samples.
    static constexpr int HalfWidth = 32;

    explicit SquareVoice(int sampleRate = 48000, float level = DefaultLevel);

    // The frequency the speaker really plays for `frequency` Hz: the timer
    // input clock over the whole-number divisor.
    static double speakerFrequency(int frequency);

    // `tick` sounds for the next sound tick; appends the samples that became
    // final (about sampleRate x 2048 / 1193180 per tick).
    void addTick(SpeakerTick tick, std::vector<float>& out);

    // Fills `out` completely, calling nextTick() at each sound tick boundary.
    void render(std::span<float> out, const std::function<SpeakerTick()>& nextTick);

    // Falls silent and appends the samples still held back by the delay.
    void flush(std::vector<float>& out);

    int sampleRate() const { return rate_; }

private:
    static constexpr int RingSize = 128;  // more than 2 x HalfWidth + 2
    void sound(SpeakerTick tick);
    void advanceTo(double time, std::vector<float>& out);
    void runEdges(double until);
    void step(double time, double height);

    int rate_;
    double level_;
    double samplesPerTick_;
    double silentAbove_;  // Hz; tones this high are inaudible and left out

    std::uint64_t tick_ = 0;    // sound ticks begun
    double now_ = 0.0;          // time in samples processed so far
    std::uint64_t sample_ = 0;  // next sample whose wave value is not yet taken
    std::uint64_t emitted_ = 0; // next sample to hand out
    bool playing_ = false;
    double phase_ = 0.0;      // cycles, 0..1: high in the first half
    double increment_ = 0.0;  // cycles per sample
    double value_ = 0.0;      // the ideal wave's value now
    std::array<double, RingSize> ring_{};
    std::vector<float> held_;  // rendered but not yet taken by render()
};

}  // namespace media
