#include "media/time/clock.h"

#include <atomic>

#include "media/platform.h"

namespace media::clock {

namespace {
// Written by the program thread only; atomic so that a backend may read it.
std::atomic<double> virtualNow{0.0};
}  // namespace

double now() { return virtualNow.load(std::memory_order_relaxed); }

void charge(double seconds) {
    const double time = now() + seconds;
    virtualNow.store(time, std::memory_order_relaxed);
    platform().advanceTo(time);
}

void advanceTo(double time) {
    if (time > now()) virtualNow.store(time, std::memory_order_relaxed);
    platform().advanceTo(now());
}

}  // namespace media::clock
