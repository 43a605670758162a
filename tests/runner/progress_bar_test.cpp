// The progress line of a long run: the share done from the best-known end,
// and the virtual time left estimated from it.
#include "tools/orsim/progress_bar.h"

#include <gtest/gtest.h>

namespace orsim {
namespace {

TEST(ProgressLine, ShowsTheShareDoneAndTheTimeLeft) {
    struct Case {
        double seconds;
        std::uint64_t polls;
        RunEnd end;
        const char* line;
    };
    const Case cases[] = {
        // By the stop time when there is one, else by the recording's polls.
        {30, 100, {120.0, 1000}, "[######------------------]  25 %  0:30 done, 1:30 left"},
        {30, 500, {std::nullopt, 1000}, "[############------------]  50 %  0:30 done, 0:30 left"},
        // Nothing known of the end: only the time done.
        {75, 500, {}, "1:15 done"},
        {0, 0, {std::nullopt, 1000}, "[------------------------]   0 %  0:00 done"},
        // A run past its estimate stays at a full bar.
        {130, 1200, {std::nullopt, 1000}, "[########################] 100 %  2:10 done, 0:00 left"},
    };
    for (const Case& c : cases) EXPECT_EQ(progressLine(c.seconds, c.polls, c.end), c.line);
}

}  // namespace
}  // namespace orsim
