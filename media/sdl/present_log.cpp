#include "media/sdl/present_log.h"

#include <cstdlib>

namespace media::sdl {

PresentLog::PresentLog(Clock::time_point origin) : origin_(origin) {
    if (const char* path = std::getenv("ORANGER_PRESENT_LOG"); path != nullptr && *path != '\0') {
        file_.reset(std::fopen(path, "w"));
        if (file_ == nullptr) std::fprintf(stderr, "oranger: cannot write the present log %s\n", path);
    }
}

long long PresentLog::micros() const {
    return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - origin_).count();
}

void PresentLog::started(const char* renderer, bool vsync, double refreshHz) {
    if (!file_) return;
    const auto origin = std::chrono::duration_cast<std::chrono::microseconds>(origin_.time_since_epoch()).count();
    std::fprintf(file_.get(), "origin %lld\n", static_cast<long long>(origin));
    std::fprintf(file_.get(), "renderer %s vsync %d refresh %.2f\n", renderer, vsync ? 1 : 0, refreshHz);
    std::fflush(file_.get());
}

void PresentLog::presented(std::uint64_t changes, Clock::time_point frameStart) {
    if (!file_) return;
    const auto spent = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - frameStart).count();
    std::fprintf(file_.get(), "present %lld %llu %lld\n", micros(), static_cast<unsigned long long>(changes),
                 static_cast<long long>(spent));
    std::fflush(file_.get());
}

void PresentLog::keyArrived() {
    if (!file_) return;
    std::fprintf(file_.get(), "key %lld\n", micros());
    std::fflush(file_.get());
}

}  // namespace media::sdl
