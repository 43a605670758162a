// Notable events of a run (wave start, hit, bomb drop, strike, level start,
// game over, ending, high score saved), written by the headless runner as one JSON
// object per line. Without a sink installed the events cost nothing.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>

#include "media/media.h"

namespace media {

// The game reports events through traceEvent (media.h); a sink receives them.
using TraceSink = std::function<void(std::string_view type, std::initializer_list<TraceField> fields)>;
void setTraceSink(TraceSink sink);

}  // namespace media
