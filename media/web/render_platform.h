// The page's platform while it renders a recording into a video: the
// program runs on virtual time as fast as the machine allows, as in the
// headless runner (so every picture, tone and state is the runner's), with
// the recording's keys at their polls. At every display refresh of virtual
// time the picture goes to the page's video encoder, and the speaker's
// sound goes to its audio encoder in step; each rest of the recorded player
// becomes a still picture with silence, up to a limit. The program yields
// to the browser now and then, so that the page shows its progress and
// takes a Cancel, and waits while the encoders are far behind.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string_view>

#include "media/input/replay.h"
#include "media/platform.h"
#include "media/screen/layout.h"
#include "media/sound/virtual_sound_player.h"
#include "media/web/video_pictures.h"
#include "media/web/video_sound.h"

namespace media::web {

class RenderPlatform final : public Platform {
public:
    static constexpr int PicturesPerSecond = 60;

    // `replay`: the recording's run, which ends after poll `lastPoll`.
    // `size`: the video's. `restLimit`: the longest still a rest becomes, in
    // seconds.
    RenderPlatform(Replay& replay, std::uint64_t lastPoll, Size size, double restLimit);

    void advanceTo(double now) override;
    void beforePoll(std::uint64_t n) override;
    double waitForSound(double now, const std::function<bool()>& done) override;
    void soundStarted(double now) override;
    void soundStopped() override;
    void fatalShown(std::string_view) override {}

    // Once the program has ended: the sound up to its end.
    void finish();

    // The share of the recording's polls made so far, 0..1.
    double done() const;
    // The video's length so far: the place after its last picture, in its
    // 60 a second (rests included).
    double places() const { return static_cast<double>(picturesShown_ + restPlaces_); }

private:
    using Clock = std::chrono::steady_clock;

    void passTime(double now);
    void showPicturesUpTo(double now);
    void yieldToPage();

    Replay& replay_;
    const std::uint64_t lastPoll_;
    const double restLimit_;
    VideoPictures pictures_;
    VideoSound sound_;
    VirtualSoundPlayer player_;
    double time_ = 0;
    std::uint64_t polls_ = 0;
    std::uint64_t picturesShown_ = 0;
    std::uint64_t restPlaces_ = 0;
    Clock::time_point lastYield_ = Clock::now();
};

}  // namespace media::web
