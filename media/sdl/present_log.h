// An optional log of presented frames and key events for measuring the
// window's pacing and latency. It is written only when the environment
// variable ORANGER_PRESENT_LOG names a file; the game itself never reads it.
//
// Lines (microseconds count on the monotonic clock from the start of the
// program):
//   origin <microseconds>             time 0 of this log on the monotonic clock
//   renderer <name> vsync <0|1> refresh <Hz>
//   prescale <surface|cpu|gpu> device <what the renderer says draws>
//   due <grid point> <display changes>
//                                     the window takes up the frame due at
//                                     this grid point; the display's change
//                                     count at that moment
//   present <microseconds> <display changes> <spent> <take> <draw> <show>
//                                     after each present: the change count
//                                     it shows, the time spent on the frame
//                                     and its parts (snapshot and
//                                     composition, drawing, presenting)
//   key <microseconds>                a key or pad button event arrived
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace media::sdl {

class PresentLog {
public:
    using Clock = std::chrono::steady_clock;

    // When a frame's parts ended: taking the picture, drawing it; the
    // present ends when presented() is called.
    struct FrameTimes {
        Clock::time_point start, taken, drawn;
    };

    explicit PresentLog(Clock::time_point origin);
    bool enabled() const { return file_ != nullptr; }
    void started(const char* renderer, bool vsync, double refreshHz, const char* way, const std::string& device);
    void due(Clock::time_point gridPoint, std::uint64_t changes);
    void presented(std::uint64_t changes, const FrameTimes& times);
    void keyArrived();

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    long long micros(Clock::time_point t) const;

    Clock::time_point origin_;
    std::unique_ptr<std::FILE, FileCloser> file_;
};

}  // namespace media::sdl
