// Notable events of a run (wave start, hit, bomb drop, strike, level start,
// game over, high score saved), written by the headless runner as one JSON
// object per line. Without a sink installed the events cost nothing.
#pragma once

#include <functional>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace media {

using TraceField = std::pair<std::string_view, int>;

// Reports event `type` with integer fields, for example
// traceEvent("hit", {{"points", 30}}).
void traceEvent(std::string_view type, std::initializer_list<TraceField> fields = {});

using TraceSink = std::function<void(std::string_view type, std::initializer_list<TraceField> fields)>;
void setTraceSink(TraceSink sink);

}  // namespace media
