/*
 * Runs the program without a window or real clock: time moves only when the program reports it.
 * Each step runs the sound up to that time, shows the frames falling due, delivers keys scripted
 * for that time and checks the stop conditions. Time-triggered keys are copied out, sorted once
 * and handed out in order through nextTimeKey_.
 */
#include "media/headless/headless.h"

#include <algorithm>
#include <utility>

#include "media/input/input.h"
#include "media/time/clock.h"

namespace media::headless {

HeadlessPlatform::HeadlessPlatform(HeadlessOptions options)
    : pollKeys_(options.keys),
      untilPoll_(options.untilPoll),
      untilTime_(options.untilTime),
      sound_(std::move(options.speaker)),
      frames_(std::move(options.frames)),
      framePeriod_(options.framePeriod),
      runawaySeconds_(options.runawaySeconds),
      beforePoll_(std::move(options.beforePoll)) {
    for (KeyEvent& event : options.keys) {
        if (event.trigger == KeyEvent::Trigger::Time) timeKeys_.push_back(std::move(event));
    }
    // stable_sort keeps keys with equal times in their script order.
    std::stable_sort(timeKeys_.begin(), timeKeys_.end(),
                     [](const KeyEvent& a, const KeyEvent& b) { return a.time < b.time; });
}

void HeadlessPlatform::advanceTo(double now) { passTime(now); }

void HeadlessPlatform::beforePoll(std::uint64_t) {
    // Polls are counted over this backend's run, which for the runner is the
    // whole process.
    const std::uint64_t n = pollsMade_ + 1;
    // The run ends at the poll whose count reaches untilPoll, before that poll's keys or callback.
    if (untilPoll_ && n >= *untilPoll_) endProgram(0, "poll");
    // Keys timed at or before the present enter before the poll can miss them.
    deliverTimedKeys(std::max(time_, clock::now()));
    if (beforePoll_) beforePoll_(n);
    pollKeys_.beforePoll(n);
    pollsMade_ = n;
}

double HeadlessPlatform::waitForSound(double now, const std::function<bool()>& done) {
    passTime(now);
    while (!done()) {
        if (!soundActive()) {
            // Nothing plays that could ever make done() hold.
            endProgram(1, "fatal: waiting for sound while none plays");
        }
        // Each pass runs one sound tick and moves time to it, so done() is checked again after
        // every tick.
        sound_.start(time_);
        time_ = std::max(time_, sound_.nextTickTime());
        sound_.runTick();
        showFramesUpTo(time_);
        deliverTimedKeys(time_);
        checkTimeStops(time_);
    }
    return time_;
}

void HeadlessPlatform::soundStarted(double now) { sound_.start(now); }

void HeadlessPlatform::soundStopped() { sound_.stop(time_); }

void HeadlessPlatform::fatalShown(std::string_view message) { fatalMessage_ = std::string(message); }

void HeadlessPlatform::passTime(double now) {
    // A stop inside this stretch ends the run there, with the sound up to it.
    double until = std::max(now, time_);
    // The stretch is cut at the time stop and the runaway limit but never before the present. For
    // example, time_ 2, now 5 and untilTime 3 give until 3, and checkTimeStops then ends the run.
    if (untilTime_) until = std::min(until, std::max(*untilTime_, time_));
    until = std::min(until, std::max(runawaySeconds_, time_));
    sound_.runUpTo(until);
    showFramesUpTo(until);
    time_ = until;
    deliverTimedKeys(time_);
    checkTimeStops(time_);
}

void HeadlessPlatform::showFramesUpTo(double now) {
    if (!frames_) return;
    for (;;) {
        // Frame n falls at n × framePeriod, so frame 0 shows at time 0, and a long stretch shows
        // every frame due in it, several at once.
        const double frameTime = static_cast<double>(framesShown_) * framePeriod_;
        if (frameTime > now) break;
        frames_(frameTime);
        ++framesShown_;
    }
}

void HeadlessPlatform::deliverTimedKeys(double now) {
    while (nextTimeKey_ < timeKeys_.size() && timeKeys_[nextTimeKey_].time <= now) {
        pushScriptedKey(timeKeys_[nextTimeKey_].key);
        ++nextTimeKey_;
    }
}

void HeadlessPlatform::checkTimeStops(double now) const {
    if (untilTime_ && now >= *untilTime_) endProgram(0, "time");
    if (now >= runawaySeconds_) endProgram(0, "runaway");
}

}  // namespace media::headless
