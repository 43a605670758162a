// An optional log of presented frames and key events for measuring the
// window's pacing and latency. It is written only when the environment
// variable ORANGER_PRESENT_LOG names a file; the game itself never reads it.
//
// Lines: "origin <microseconds>" (time 0 of this log on the monotonic
// clock), "renderer <name> vsync <0|1> refresh <Hz>" once at the start,
// "present <microseconds> <display changes> <microseconds spent taking,
// drawing and presenting the frame>" after each present, "key
// <microseconds>" when a key or pad button event arrives. Microseconds
// count on the monotonic clock from the start of the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace media::sdl {

class PresentLog {
public:
    using Clock = std::chrono::steady_clock;

    explicit PresentLog(Clock::time_point origin);
    bool enabled() const { return file_ != nullptr; }
    void started(const char* renderer, bool vsync, double refreshHz);
    void presented(std::uint64_t changes, Clock::time_point frameStart);
    void keyArrived();

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    long long micros() const;

    Clock::time_point origin_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace media::sdl
