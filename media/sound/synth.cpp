// The square wave is built from ideal steps whose band-limited correction
// (a Kaiser-windowed sinc step minus the ideal step, from a table) is added
// around each edge, so the partials above half the sample rate are cut off
// before they can fold back into the audible range.
#include "media/sound/synth.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace media {

namespace {

constexpr int TablePerSample = 512;
constexpr int W = SquareVoice::HalfWidth;
constexpr double CutoffFraction = 0.4375;  // of the sample rate: 21 kHz at 48 kHz
constexpr double KaiserBeta = 8.0;

double besselI0(double x) {
    double sum = 1.0;
    double term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < sum * 1e-17) break;
    }
    return sum;
}

// The band-limited unit step at offsets -W..W samples, TablePerSample
// points per sample.
std::vector<double> makeStepTable() {
    const int points = 2 * W * TablePerSample + 1;
    auto kernel = [](double x) {
        const double r = x / W;
        const double window = besselI0(KaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) /
                              besselI0(KaiserBeta);
        const double a = 2.0 * CutoffFraction * x;
        const double sinc = a == 0.0 ? 1.0 : std::sin(std::numbers::pi * a) / (std::numbers::pi * a);
        return sinc * window;
    };
    std::vector<double> table(points);
    const double h = 1.0 / TablePerSample;
    double sum = 0.0;
    double previous = kernel(-W);
    table[0] = 0.0;
    for (int i = 1; i < points; ++i) {
        const double x = -W + i * h;
        const double middle = kernel(x - h / 2);
        const double current = kernel(x);
        sum += h / 6.0 * (previous + 4.0 * middle + current);  // Simpson
        table[i] = sum;
        previous = current;
    }
    for (double& v : table) v /= sum;
    return table;
}

const std::vector<double>& stepTable() {
    static const std::vector<double> table = makeStepTable();
    return table;
}

// Band-limited step minus the ideal step at offset x (-W < x < W).
double stepResidual(double x) {
    const auto& table = stepTable();
    const double position = (x + W) * TablePerSample;
    const auto index = static_cast<std::size_t>(position);
    const double fraction = position - double(index);
    const double next = index + 1 < table.size() ? table[index + 1] : 1.0;
    const double smooth = table[index] + (next - table[index]) * fraction;
    return smooth - (x >= 0.0 ? 1.0 : 0.0);
}

}  // namespace

SquareVoice::SquareVoice(int sampleRate, float level)
    : rate_(sampleRate),
      level_(level),
      samplesPerTick_(2048.0 * sampleRate / SoundClockHz),
      silentAbove_(CutoffFraction * sampleRate) {
    stepTable();
}

double SquareVoice::speakerFrequency(int frequency) {
    const int clock = static_cast<int>(SoundClockHz);
    return SoundClockHz / double(clock / frequency);
}

void SquareVoice::addTick(SpeakerTick tick, std::vector<float>& out) {
    sound(tick);
    ++tick_;
    advanceTo(double(tick_) * samplesPerTick_, out);
}

void SquareVoice::render(std::span<float> out, const std::function<SpeakerTick()>& nextTick) {
    while (held_.size() < out.size()) addTick(nextTick(), held_);
    std::copy_n(held_.begin(), out.size(), out.begin());
    held_.erase(held_.begin(), held_.begin() + static_cast<std::ptrdiff_t>(out.size()));
}

void SquareVoice::flush(std::vector<float>& out) {
    sound({});
    out.insert(out.end(), held_.begin(), held_.end());
    held_.clear();
    advanceTo(now_ + W + 1, out);
}

// Changes what sounds at the current tick boundary. A new frequency keeps
// the wave's phase, so back-to-back tones join without a click.
void SquareVoice::sound(SpeakerTick tick) {
    const double frequency = tick.active && tick.frequency > 0 ? speakerFrequency(tick.frequency) : 0.0;
    if (frequency == 0.0 || frequency >= silentAbove_) {
        if (playing_) step(now_, -value_);
        value_ = 0.0;
        playing_ = false;
        return;
    }
    if (!playing_) {
        phase_ = 0.0;
        step(now_, level_ - value_);
        value_ = level_;
        playing_ = true;
    }
    increment_ = frequency / rate_;
}

void SquareVoice::advanceTo(double time, std::vector<float>& out) {
    while (double(sample_) < time) {
        runEdges(double(sample_));
        ring_[sample_ % RingSize] += value_;
        ++sample_;
    }
    runEdges(time);
    // A sample is final once every edge that can reach it has been added.
    while (emitted_ < sample_ && double(emitted_ + W) <= now_) {
        double& slot = ring_[emitted_ % RingSize];
        out.push_back(static_cast<float>(slot));
        slot = 0.0;
        ++emitted_;
    }
}

// Moves the wave on to `until`, adding every edge on the way.
void SquareVoice::runEdges(double until) {
    if (playing_) {
        for (;;) {
            const double target = phase_ < 0.5 ? 0.5 : 1.0;
            const double edge = now_ + (target - phase_) / increment_;
            if (edge > until) break;
            now_ = edge;
            phase_ = target == 1.0 ? 0.0 : 0.5;
            const double next = target == 1.0 ? level_ : -level_;
            step(edge, next - value_);
            value_ = next;
        }
        phase_ += (until - now_) * increment_;
    }
    now_ = until;
}

void SquareVoice::step(double time, double height) {
    if (height == 0.0) return;
    const auto first = static_cast<std::uint64_t>(std::max(0.0, std::floor(time - W) + 1.0));
    const auto last = static_cast<std::uint64_t>(std::ceil(time + W) - 1.0);
    for (std::uint64_t n = std::max(first, emitted_); n <= last; ++n) {
        ring_[n % RingSize] += height * stepResidual(double(n) - time);
    }
}

}  // namespace media
