/*
 * Keeps one process-wide sink and forwards each event to it; with no sink set, events are dropped.
 */
#include "media/trace.h"

#include <utility>

namespace media {

namespace {
TraceSink sink;
}

void traceEvent(std::string_view type, std::initializer_list<TraceField> fields) {
    if (sink) sink(type, fields);
}

void setTraceSink(TraceSink newSink) { sink = std::move(newSink); }

}  // namespace media
