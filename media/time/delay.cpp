#include <cmath>

#include "media/media.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

// The counted busy loop: a counter from 1 up to limit in steps of 1, so a
// whole-number limit runs limit iterations. Its only effect is the time it
// takes, charged to the virtual clock instead of spinning.
void delayLoop(float limit) {
    const double iterations = limit >= 1.0f ? std::floor(static_cast<double>(limit)) : 0.0;
    clock::charge(costs::Call + iterations * costs::DelayIteration);
}

}  // namespace media
