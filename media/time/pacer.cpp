#include "media/time/pacer.h"

namespace media {

double Pacer::sleepFor(double virtualNow, double realNow) {
    const double lead = reference_ + virtualNow - realNow;
    if (lead >= minSleep_) return lead;
    if (lead < -slack_) reference_ = realNow - virtualNow;  // fell behind: go on from here
    return 0;
}

}  // namespace media
