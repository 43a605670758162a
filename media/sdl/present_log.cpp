/*
 * Writes the present log to the file named by ORANGER_PRESENT_LOG, each time given in microseconds
 * since the origin passed to the constructor. Every writer returns at once when no file was
 * opened, so callers need not check enabled() first. The lines of started(), presented() and
 * keyArrived() are flushed as they are written, so the file holds them even when it is never
 * closed; due() lines wait for the next flush.
 */
#include "media/sdl/present_log.h"

#include <cstdlib>

namespace media::sdl {

namespace {

// Truncates toward zero to whole microseconds; negative when `to` lies before `from`.
long long microsBetween(PresentLog::Clock::time_point from, PresentLog::Clock::time_point to) {
    return std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
}

}  // namespace

PresentLog::PresentLog(Clock::time_point origin) : origin_(origin) {
    // An unset or empty variable leaves file_ null, which turns every writer off; a file that
    // cannot be opened is told once on standard error and the log stays off.
    if (const char* path = std::getenv("ORANGER_PRESENT_LOG"); path != nullptr && *path != '\0') {
        file_.reset(std::fopen(path, "w"));
        if (file_ == nullptr) std::fprintf(stderr, "oranger: cannot write the present log %s\n", path);
    }
}

long long PresentLog::micros(Clock::time_point t) const { return microsBetween(origin_, t); }

void PresentLog::started(const char* renderer, bool vsync, double refreshHz, const char* way,
                         const std::string& device) {
    if (!file_) return;
    // The origin counted from the steady clock's epoch, the one absolute time in the log; every
    // later time is relative to it.
    const auto origin = std::chrono::duration_cast<std::chrono::microseconds>(origin_.time_since_epoch()).count();
    std::fprintf(file_.get(), "origin %lld\n", static_cast<long long>(origin));
    std::fprintf(file_.get(), "renderer %s vsync %d refresh %.2f\n", renderer, vsync ? 1 : 0, refreshHz);
    std::fprintf(file_.get(), "prescale %s device %s\n", way,
                 device.empty() ? "unknown" : device.c_str());
    std::fflush(file_.get());
}

void PresentLog::due(Clock::time_point gridPoint, std::uint64_t changes) {
    if (!file_) return;
    std::fprintf(file_.get(), "due %lld %llu\n", micros(gridPoint), static_cast<unsigned long long>(changes));
}

void PresentLog::presented(std::uint64_t changes, const FrameTimes& times) {
    if (!file_) return;
    const Clock::time_point now = Clock::now();
    // Example: start at 0, taken at 3000, drawn at 5000 and now at 9000 give spent 9000, take
    // 3000, draw 2000 and show 4000; the three parts add up to spent.
    std::fprintf(file_.get(), "present %lld %llu %lld %lld %lld %lld\n", micros(now),
                 static_cast<unsigned long long>(changes), microsBetween(times.start, now),
                 microsBetween(times.start, times.taken), microsBetween(times.taken, times.drawn),
                 microsBetween(times.drawn, now));
    std::fflush(file_.get());
}

void PresentLog::keyArrived() {
    if (!file_) return;
    std::fprintf(file_.get(), "key %lld\n", micros(Clock::now()));
    std::fflush(file_.get());
}

}  // namespace media::sdl
