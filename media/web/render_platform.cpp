#include "media/web/render_platform.h"

#include <algorithm>
#include <cmath>

#include "media/media.h"
#include "media/sound/sound_queue.h"
#include "media/web/program_sleep.h"
#include "media/web/video_page.h"

namespace media::web {

namespace {

// How long the program runs before it lets the page show its progress and
// take the player's clicks.
constexpr auto RunWithoutYield = std::chrono::milliseconds(40);
// How long it waits for the encoders at a time while they are far behind
// (their progress wakes it sooner).
constexpr double BacklogWaitMilliseconds = 20;

}  // namespace

RenderPlatform::RenderPlatform(Replay& replay, std::uint64_t lastPoll, Size size, double restLimit)
    : replay_(replay),
      lastPoll_(lastPoll),
      restLimit_(restLimit),
      pictures_(size),
      player_([this](double time, const SpeakerTick& tick) { sound_.speaker(time, tick); }) {}

void RenderPlatform::advanceTo(double now) { passTime(now); }

void RenderPlatform::beforePoll(std::uint64_t n) {
    // The recorded run ends after its last poll, where its rests end too.
    if (n <= lastPoll_) {
        const double rest = std::min(replay_.restBefore(n), restLimit_);
        if (const auto places = static_cast<std::uint64_t>(std::lround(rest * PicturesPerSecond)); places > 0) {
            // The picture shown last stays; the sound is silent meanwhile.
            restPlaces_ += places;
            sound_.rest(places * VideoSound::SampleRate / PicturesPerSecond);
        }
    }
    polls_ = n;
    replay_.beforePoll(n);
}

double RenderPlatform::waitForSound(double now, const std::function<bool()>& done) {
    passTime(now);
    while (!done()) {
        // Nothing plays that could ever make done() hold.
        if (!soundActive()) endProgram(1, "fatal: waiting for sound while none plays");
        player_.start(time_);
        time_ = std::max(time_, player_.nextTickTime());
        player_.runTick();
        showPicturesUpTo(time_);
    }
    return time_;
}

void RenderPlatform::soundStarted(double now) { player_.start(now); }

void RenderPlatform::soundStopped() { player_.stop(time_); }

void RenderPlatform::finish() { sound_.finish(time_); }

double RenderPlatform::done() const {
    return lastPoll_ == 0 ? 0.0 : std::min(1.0, static_cast<double>(polls_) / static_cast<double>(lastPoll_));
}

void RenderPlatform::passTime(double now) {
    const double until = std::max(now, time_);
    player_.runUpTo(until);
    showPicturesUpTo(until);
    time_ = until;
}

void RenderPlatform::showPicturesUpTo(double now) {
    for (;;) {
        const double time = static_cast<double>(picturesShown_) / PicturesPerSecond;
        if (time > now) break;
        sound_.picture(time);
        pictures_.picture(places());
        ++picturesShown_;
        yieldToPage();
    }
}

void RenderPlatform::yieldToPage() {
    while (oranger_video_backlogged() != 0) programSleep(BacklogWaitMilliseconds);
    if (Clock::now() - lastYield_ < RunWithoutYield) return;
    programSleep(0);
    lastYield_ = Clock::now();
}

}  // namespace media::web
