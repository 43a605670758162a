// Counts one laser flight or bomb fall for as long as it runs.
#pragma once

#include <string_view>

#include "game/play.h"
#include "game/state.h"
#include "media/media.h"

namespace game {

class NestedCall {
public:
    // Stops the program before the nesting outgrows the supported depth.
    explicit NestedCall(std::string_view where) {
        if (nestingDepth >= MaxNestingDepth) media::fatalError("Out of memory", where);
        ++nestingDepth;
    }
    ~NestedCall() { --nestingDepth; }
    NestedCall(const NestedCall&) = delete;
    NestedCall& operator=(const NestedCall&) = delete;
};

}  // namespace game
