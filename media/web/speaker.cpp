#include "media/web/speaker.h"

#include <algorithm>

#include "media/sound/sound_queue.h"

namespace media::web {

namespace {

// Samples are handed over in the worklet's blocks of 128.
constexpr std::size_t BlockSamples = 128;

}  // namespace

Speaker::Speaker(std::function<void()> ticked) : ticked_(std::move(ticked)) {}

void Speaker::start(int sampleRate) {
    if (voice_) return;
    voice_.emplace(sampleRate);
}

std::size_t Speaker::renderAhead(double heard, double lead, std::span<float> out) {
    if (!voice_) return 0;
    // Real time can run ahead of what was rendered (the page was held up):
    // the speaker catches up on the ticks it missed.
    const double wanted = std::max(0.0, heard + lead - written_);
    const std::size_t blocks = std::min((static_cast<std::size_t>(wanted) + BlockSamples - 1) / BlockSamples,
                                        out.size() / BlockSamples);
    const std::size_t count = blocks * BlockSamples;
    if (held_) {
        std::fill_n(out.begin(), count, 0.0F);
        written_ += static_cast<double>(count);
        return count;
    }
    voice_->render(out.first(count), [this] {
        const SpeakerTick tick = soundPlayerTick();
        ticked_();
        return tick;
    });
    written_ += static_cast<double>(count);
    return count;
}

}  // namespace media::web
