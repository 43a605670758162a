// What --record and --replay refuse before any window opens: one line that
// names the file, the line and the fault.
#include "media/sdl/run_recording.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace media::sdl {
namespace {

namespace fs = std::filesystem;

// Builds options that ask only to replay `path`, so each case meets one refusal and nothing else.
DesktopOptions replay(const std::string& path) {
    DesktopOptions options;
    options.replayPath = path;
    return options;
}

// Builds options that ask only to record to `path`.
DesktopOptions record(const std::string& path) {
    DesktopOptions options;
    options.recordPath = path;
    return options;
}

TEST(RunRecording, RefusesWhatCannotBeRecordedOrReplayed) {
    const fs::path folder = fs::temp_directory_path() / "run-recording-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    // Writes `text` under the test folder and returns the full path, which the expected message
    // must quote exactly.
    const auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream((folder / name).string()) << text;
        return (folder / name).string();
    };
    const std::string head = "# Orbit Ranger recording\n# version " ORANGER_VERSION "\n";
    struct Case {
        DesktopOptions options;
        std::string says;
    };
    // Never created, since the folder was just emptied, so the read fails with the system's "No
    // such file or directory".
    const std::string missing = (folder / "none.keys").string();
    const Case cases[] = {
        {replay(missing), "cannot read " + missing + ": No such file or directory"},
        {replay(file("old.keys", "# Orbit Ranger recording\n# version 0.1\npoll 3 space\n")),
         (folder / "old.keys").string() + ": line 2: recorded by version 0.1, this is " ORANGER_VERSION},
        {replay(file("bad.keys", head + "poll 3 space\npoll three esc\n")),
         (folder / "bad.keys").string() + ": line 4: poll needs a whole number from 1, got \"three\""},
        {replay(file("timed.keys", head + "poll 3 space\nat 4 esc\n")),
         (folder / "timed.keys").string() + ": line 4: a replay plays \"poll N KEY\" lines only"},
        {record((folder / "no" / "run.keys").string()),
         "cannot write " + (folder / "no" / "run.keys").string() + ": No such file or directory"},
    };
    for (const Case& c : cases) {
        // Whatever the fault, the refused recording must not be left replaying.
        const RunRecording recording(c.options);
        EXPECT_EQ(recording.error(), c.says);
        EXPECT_FALSE(recording.replaying());
    }
    fs::remove_all(folder);
}

}  // namespace
}  // namespace media::sdl
