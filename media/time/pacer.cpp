#include "media/time/pacer.h"

namespace media {

double Pacer::sleepFor(double virtualNow, double realNow) {
    const double lead = reference_ + virtualNow / speed_ - realNow;
    if (lead >= minSleep_) return lead;
    if (lead < -slack_) reference_ = realNow - virtualNow / speed_;  // fell behind: go on from here
    return 0;
}

}  // namespace media
