// The recorder as a file: keys reach the disk while the run goes on, the
// recording takes its name only when finished, and a recording dropped
// unfinished leaves an earlier one alone. And a replay keeps the player's
// keys out of the game.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "media/input/input.h"
#include "media/input/key_recording.h"
#include "media/media.h"
#include "test_program.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A file that cannot be opened yields an empty string, which the polling loop below meets while
// the temporary does not exist yet.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Each pollKey counts as a poll, so draining shapes the poll numbers in the expected recordings.
void drainKeysInAProgram() {
    mediatest::run([] {
        while (!media::pollKey().empty()) {
        }
    });
}

class KeyRecorderFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test gets a folder named after it, wiped first so that leftovers from an earlier
        // run cannot affect it.
        folder_ = fs::temp_directory_path() / ("key-recorder-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // Draining in both SetUp and TearDown keeps keys from other tests out of the poll counts.
        drainKeysInAProgram();
    }
    void TearDown() override {
        drainKeysInAProgram();
        fs::remove_all(folder_);
    }
    fs::path folder_;
};

TEST_F(KeyRecorderFile, KeysReachTheDiskAsTheyComeAndTheNameAtTheEnd) {
    const fs::path path = folder_ / "run.keys";
    // This file must survive unchanged until finish replaces it.
    std::ofstream(path) << "an earlier recording";
    {
        media::KeyRecorder recorder(path.string(), "9.9.9", std::string("\xFD\x01", 2));
        ASSERT_EQ(recorder.error(), "");
        ASSERT_TRUE(media::pushScriptedKey(" "));
        ASSERT_TRUE(media::pushKey("J"));
        // Within a few seconds the keys are in the temporary, while the
        // earlier recording still stands.
        std::string written;
        // Up to 40 reads 100 ms apart, about four seconds, waiting for the key lines to appear in
        // path + ".new".
        for (int i = 0; i < 40 && written.find("poll 1 char:J\n") == std::string::npos; ++i) {
            std::this_thread::sleep_for(100ms);
            written = readFile(path.string() + ".new");
        }
        EXPECT_TRUE(written.starts_with("# Orbit Ranger recording\n# version 9.9.9\n# date ")) << written;
        EXPECT_NE(written.find("\n# orscore.hi fd01\npoll 1 space\npoll 1 char:J\n"), std::string::npos) << written;
        EXPECT_EQ(readFile(path), "an earlier recording");

        drainKeysInAProgram();  // two polls take the keys, a third finds none
        ASSERT_TRUE(media::pushScriptedKey("\x1B"));
        // Keys pushed before any poll are recorded at poll 1; after the three draining polls the
        // escape is recorded at poll 4 and the end records 3 polls.
        EXPECT_TRUE(recorder.finish("farewell"));
        EXPECT_TRUE(media::pushScriptedKey("n")) << "keys after the end still enter the game";
    }
    const std::string recording = readFile(path);
    EXPECT_TRUE(recording.ends_with("poll 1 char:J\npoll 4 esc\n# end 3 farewell\n")) << recording;
    // On finishing, the temporary has taken the final name, so no ".new" is left behind.
    EXPECT_FALSE(fs::exists(path.string() + ".new"));
}

TEST_F(KeyRecorderFile, ARecordingDroppedUnfinishedLeavesTheEarlierOne) {
    const fs::path path = folder_ / "run.keys";
    std::ofstream(path) << "an earlier recording";
    {
        // Dropped without finish, the recorder must remove its temporary and leave the earlier
        // file as it was.
        media::KeyRecorder recorder(path.string(), "9.9.9", std::nullopt);
        media::pushScriptedKey(" ");
    }
    EXPECT_EQ(readFile(path), "an earlier recording");
    EXPECT_FALSE(fs::exists(path.string() + ".new"));

    // The folder "no" does not exist, so the recorder reports "cannot write" and finish returns
    // false.
    media::KeyRecorder nowhere((folder_ / "no" / "run.keys").string(), "9.9.9", std::nullopt);
    EXPECT_NE(nowhere.error().find("cannot write"), std::string::npos) << nowhere.error();
    EXPECT_FALSE(nowhere.finish("farewell"));
}

TEST_F(KeyRecorderFile, InMemoryTheRecordingIsWholeAtAnyMomentAndEndsOnce) {
    // The starting high score is read from the current folder and pinned.
    const fs::path before = fs::current_path();
    // The high score is read when the recording is built, so the working folder is switched only
    // around the constructor and restored at once.
    std::ofstream(folder_ / "orscore.hi", std::ios::binary) << std::string("\xFD\x02", 2);
    fs::current_path(folder_);
    media::MemoryRecording recording("9.9.9");
    fs::current_path(before);
    ASSERT_TRUE(media::pushKey("J"));
    drainKeysInAProgram();
    // Mid-run: what the keys so far replay as, without an end.
    media::Recording sofar = media::parseRecording(recording.text());
    EXPECT_EQ(sofar.version, "9.9.9");
    // The outer optional shows the high-score line was present; the inner one holds the file's
    // bytes.
    EXPECT_EQ(sofar.highScoreFile, std::optional<std::optional<std::string>>(std::string("\xFD\x02", 2)));
    ASSERT_EQ(sofar.events.size(), 1u);
    EXPECT_EQ(sofar.events[0].poll, 1u);
    EXPECT_FALSE(sofar.endPolls.has_value());

    ASSERT_TRUE(media::pushScriptedKey("\x1B"));
    // One drain made polls 1 and 2, so the escape falls at poll 3 and the end records 2; the
    // second finish leaves the text with a single end line.
    recording.finish("farewell");
    recording.finish("closed");
    EXPECT_TRUE(media::pushScriptedKey("n")) << "keys after the end still enter the game";
    EXPECT_TRUE(recording.text().ends_with("poll 1 char:J\npoll 3 esc\n# end 2 farewell\n")) << recording.text();
}

TEST_F(KeyRecorderFile, ARestIsWrittenAtThePollItCameBefore) {
    const fs::path before = fs::current_path();
    fs::current_path(folder_);
    media::MemoryRecording recording("9.9.9");
    fs::current_path(before);
    ASSERT_TRUE(media::pushKey("J"));
    drainKeysInAProgram();
    // The rest comes after 2 polls and is written at the next poll, endPolls + 1 = 3; the rest
    // noted after finish is not recorded.
    media::noteRest(1.25);
    recording.finish("farewell");
    media::noteRest(9);
    const media::Recording read = media::parseRecording(recording.text());
    EXPECT_EQ(read.rests, (std::vector<media::RecordedRest>{{read.endPolls.value_or(0) + 1, 1.25}}))
        << recording.text();
}

TEST(ReplayKeysOnly, ThePlayersKeysStayOutWhileScriptedOnesEnter) {
    drainKeysInAProgram();
    // While player keys are ignored, pushKey refuses a key but pushScriptedKey still enters one,
    // and the buffer keeps arrival order.
    media::ignorePlayerKeys(true);
    EXPECT_FALSE(media::pushKey(" "));
    EXPECT_TRUE(media::pushScriptedKey("j"));
    media::ignorePlayerKeys(false);
    EXPECT_TRUE(media::pushKey("n"));
    mediatest::run([] {
        EXPECT_EQ(media::pollKey(), "j");
        EXPECT_EQ(media::pollKey(), "n");
        EXPECT_EQ(media::pollKey(), "");
    });
}

}  // namespace
