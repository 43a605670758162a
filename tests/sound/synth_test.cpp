// The rendered voice: tone lengths on the sound-tick grid, the divisor's
// real pitch, band limiting and joins between entries.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "media/sound/synth.h"

namespace {

using media::SpeakerTick;
using media::SquareVoice;

constexpr int Rate = 48000;
constexpr double SamplesPerTick = 2048.0 * Rate / 1193180.0;
constexpr float Level = SquareVoice::DefaultLevel;

struct Segment {
    long ticks;
    int frequency;  // -1: speaker off
};

std::vector<float> render(const std::vector<Segment>& segments) {
    SquareVoice voice(Rate);
    std::vector<float> out;
    for (const Segment& s : segments) {
        const SpeakerTick tick = s.frequency < 0 ? SpeakerTick{} : SpeakerTick{true, s.frequency};
        for (long i = 0; i < s.ticks; ++i) voice.addTick(tick, out);
    }
    voice.flush(out);
    return out;
}

// Time in samples where |x| first rises through, and last falls through,
// half the level (interpolated between samples).
std::pair<double, double> soundingSpan(const std::vector<float>& x) {
    const double half = Level / 2;
    std::size_t first = 0;
    while (std::abs(x[first]) < half) ++first;
    std::size_t last = x.size() - 1;
    while (std::abs(x[last]) < half) --last;
    auto cross = [&](std::size_t a, std::size_t b) {
        const double ya = std::abs(x[a]), yb = std::abs(x[b]);
        return double(a) + (half - ya) / (yb - ya) * (double(b) - double(a));
    };
    return {cross(first - 1, first), cross(last, last + 1)};
}

TEST(Synth, ToneLastsItsSoundTicksOnTheGrid) {
    struct Case {
        long silentTicks;  // before the tone: its start on the grid
        long ticks;
        int frequency;
    };
    for (const Case c : {Case{5, 1, 1000}, {5, 3, 440}, {7, 33, 300}, {3, 180, 139}, {100000, 33, 5310},
                         {20001, 10, 65}}) {
        SCOPED_TRACE(testing::Message() << c.ticks << " ticks after " << c.silentTicks);
        const auto x = render({{c.silentTicks, 0}, {c.ticks, c.frequency}, {10, -1}});
        const auto [start, end] = soundingSpan(x);
        EXPECT_NEAR(start, c.silentTicks * SamplesPerTick, 1.0);
        EXPECT_NEAR(end - start, c.ticks * SamplesPerTick, 1.0);
    }
}

TEST(Synth, SilenceForFrequencyZeroAndWhenOff) {
    const auto x = render({{20, 0}, {20, -1}});
    for (float v : x) ASSERT_EQ(v, 0.0f);
    EXPECT_NEAR(double(x.size()), 40 * SamplesPerTick, 1.0 + SquareVoice::HalfWidth + 1);
}

// Frequency by rising zero crossings, interpolated, over a long tone.
double measuredFrequency(const std::vector<float>& x) {
    std::vector<double> rising;
    for (std::size_t i = 1; i < x.size(); ++i) {
        if (x[i - 1] < 0 && x[i] >= 0) rising.push_back(double(i - 1) + x[i - 1] / (x[i - 1] - x[i]));
    }
    if (rising.size() < 2) return 0.0;
    return double(rising.size() - 1) * Rate / (rising.back() - rising.front());
}

TEST(Synth, PitchIsTheTimerDivisorsFrequency) {
    for (int f : {37, 65, 440, 1109, 5310, 7902}) {
        SCOPED_TRACE(f);
        const double expected = 1193180.0 / std::floor(1193180.0 / f);
        EXPECT_DOUBLE_EQ(SquareVoice::speakerFrequency(f), expected);
        const auto x = render({{3000, f}});
        // Leave out the start and end of the tone.
        const std::vector<float> steady(x.begin() + 2000, x.end() - 2000);
        EXPECT_NEAR(measuredFrequency(steady), expected, 0.01);
    }
}

TEST(Synth, BackToBackEntriesJoinWithoutAClick) {
    // Two entries of one frequency sound exactly like one entry of both
    // lengths: the wave runs on across the tick boundary.
    const auto joined = render({{2, 0}, {33, 440}, {33, 440}, {5, 0}});
    const auto single = render({{2, 0}, {66, 440}, {5, 0}});
    ASSERT_EQ(joined.size(), single.size());
    for (std::size_t i = 0; i < joined.size(); ++i) ASSERT_NEAR(joined[i], single[i], 1e-6f) << i;

    // At a change of pitch the half cycle across the boundary is part old,
    // part new: between the two half periods, never cut short or restarted.
    const auto x = render({{33, 440}, {33, 660}});
    const double boundary = 33 * SamplesPerTick;
    double before = 0, after = 0;
    for (std::size_t i = 1; i < x.size() && after == 0; ++i) {
        if ((x[i - 1] < 0) != (x[i] < 0)) {
            const double t = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            (t < boundary ? before : after) = t;
        }
    }
    EXPECT_GE(after - before, 0.5 * Rate / SquareVoice::speakerFrequency(660) - 0.1);
    EXPECT_LE(after - before, 0.5 * Rate / SquareVoice::speakerFrequency(440) + 0.1);
}

// Magnitude spectrum of x with a Blackman-Harris window (radix-2 FFT).
std::vector<double> spectrum(std::vector<float> x, std::size_t n) {
    std::vector<std::complex<double>> a(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = 2 * std::numbers::pi * double(i) / double(n);
        const double w = 0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        a[i] = x[i] * w;
    }
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const auto w = std::polar(1.0, -2 * std::numbers::pi / double(len));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> wk = 1;
            for (std::size_t k = 0; k < len / 2; ++k, wk *= w) {
                const auto u = a[i + k], v = a[i + k + len / 2] * wk;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
            }
        }
    }
    std::vector<double> magnitude(n / 2);
    for (std::size_t i = 0; i < n / 2; ++i) magnitude[i] = std::abs(a[i]);
    return magnitude;
}

TEST(Synth, HighToneHasNoAudibleAliasing) {
    constexpr std::size_t N = 16384;
    const auto x = render({{400, 5310}});
    const std::vector<float> steady(x.begin() + 4000, x.begin() + 4000 + N);
    const auto m = spectrum(steady, N);
    const double f0 = SquareVoice::speakerFrequency(5310);
    const double binHz = double(Rate) / N;
    auto nearHarmonic = [&](std::size_t bin) {
        const double hz = double(bin) * binHz;
        for (int h = 1; h * f0 < Rate / 2.0; h += 2) {
            if (std::abs(hz - h * f0) < 8 * binHz) return true;
        }
        return hz < 8 * binHz;
    };
    double fundamental = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (std::abs(double(i) * binHz - f0) < 8 * binHz) fundamental = std::max(fundamental, m[i]);
    }
    double worst = 0;
    for (std::size_t i = 0; i < m.size(); ++i) {
        if (!nearHarmonic(i)) worst = std::max(worst, m[i]);
    }
    EXPECT_LT(20 * std::log10(worst / fundamental), -40.0);
}

}  // namespace
