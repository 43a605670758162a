// What a live run keeps of a batch of lines: lines sent again are skipped,
// the recording's end line ends the run, and a line the recording cannot
// hold ends it after the lines before it.
#include <gtest/gtest.h>

#include <string>

#include "media/input/key_recording.h"
#include "orboard/live_lines.h"

namespace orboard {
namespace {

// Line numbers passed to checkBatch count the header's lines too, so HeaderLines, the header's
// newline count, offsets every position.
const std::string Header = media::recordingHeader(ORANGER_VERSION, "2026-12-14T10:00:00Z", std::nullopt);
const std::uint64_t HeaderLines = static_cast<std::uint64_t>(std::count(Header.begin(), Header.end(), '\n'));

// `held` has one line after the header. Batches start at `from` relative to the header, so a batch
// starting at 0 repeats the held line, which is skipped. In the fault cases, the lines before the
// bad one are kept and endReason equals the fault.
struct Case {
    const char* what;
    std::uint64_t from;  // counted after the header
    std::string body;
    double seconds;
    std::string kept;
    std::optional<std::string> endReason;
    bool fault;
};

TEST(LiveLines, ABatchKeepsWhatTheRecordingMayHold) {
    const std::string held = Header + "poll 3 space\n";
    const Case cases[] = {
        {"new lines", 1, "poll 4 space\npoll 9 left\n", 10, "poll 4 space\npoll 9 left\n", std::nullopt, false},
        {"a batch sent again", 0, "poll 3 space\npoll 4 space\n", 10, "poll 4 space\n", std::nullopt, false},
        {"only lines held", 0, "poll 3 space\n", 10, "", std::nullopt, false},
        {"a keep-alive", 1, "", 10, "", std::nullopt, false},
        {"the end line", 1, "poll 4 space\n# end 40 farewell\npoll 50 space\n", 10, "poll 4 space\n# end 40 farewell\n",
         "farewell", false},
        {"a malformed line", 1, "poll 4 space\npoll x space\npoll 9 left\n", 10, "poll 4 space\n", "", true},
        {"a line not whole", 1, "poll 4 space\npoll 9 le", 10, "poll 4 space\n", "", true},
        {"past two hours", 1, "poll 4 space\n", 2 * 60 * 60 + 1, "", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Passes the held text, its line count (header plus one), the line the batch starts at,
        // the body, the run's elapsed seconds and the version. The kept count must equal the
        // newlines in the kept text.
        const BatchCheck check = checkBatch(held, HeaderLines + 1, HeaderLines + c.from, c.body, c.seconds, ORANGER_VERSION);
        EXPECT_EQ(check.text, c.kept);
        EXPECT_EQ(check.count, static_cast<std::uint64_t>(std::count(c.kept.begin(), c.kept.end(), '\n')));
        EXPECT_EQ(check.fault.has_value(), c.fault);
        if (c.fault) {
            EXPECT_EQ(check.endReason, check.fault);
        } else {
            EXPECT_EQ(check.endReason, c.endReason);
        }
    }
}

TEST(LiveLines, AMalformedLineIsNamedByItsLine) {
    // The batch starts right after the header and its second line is malformed, so the fault must
    // name line HeaderLines + 2, counting the header's lines from 1.
    const BatchCheck check = checkBatch(Header, HeaderLines, HeaderLines, "poll 4 space\npoll x space\n", 0, ORANGER_VERSION);
    ASSERT_TRUE(check.fault);
    EXPECT_NE(check.fault->find("line " + std::to_string(HeaderLines + 2)), std::string::npos) << *check.fault;
}

TEST(LiveLines, ARunHoldsAtMost256KiBAndKeepsTheLinesThatFit) {
    std::string body;
    // Each line is under 20 bytes, so the body ends just past the limit. The kept text must fit
    // under the limit yet come within 20 bytes of it, which means only the last lines that would
    // not fit are dropped.
    for (int poll = 1; body.size() < LargestLiveRun; ++poll) body += "poll " + std::to_string(poll) + " space\n";
    const BatchCheck check = checkBatch(Header, HeaderLines, HeaderLines, body, 0, ORANGER_VERSION);
    ASSERT_TRUE(check.fault);
    EXPECT_LE(Header.size() + check.text.size(), LargestLiveRun);
    EXPECT_GT(Header.size() + check.text.size() + 20, LargestLiveRun);
    EXPECT_TRUE(body.starts_with(check.text));
}

TEST(LiveLines, OnlyTheStartOfARecordingOfThisVersionStartsARun) {
    EXPECT_EQ(startFault(Header, ORANGER_VERSION), std::nullopt);
    EXPECT_EQ(startFault(Header + "poll 3 space\n", ORANGER_VERSION), std::nullopt);
    // A run starts only from this version's header, alone or followed by valid lines. A body
    // without a header, another version's header, an empty body, or a malformed line after the
    // header each give a fault.
    const std::string older = media::recordingHeader("0.9.0", "2026-12-14T10:00:00Z", std::nullopt);
    for (const std::string& body : {std::string("poll 3 space\n"), older, std::string(), Header + "poll x\n"}) {
        EXPECT_NE(startFault(body, ORANGER_VERSION), std::nullopt) << body;
    }
}

}  // namespace
}  // namespace orboard
