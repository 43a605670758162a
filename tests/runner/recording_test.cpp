// Recordings: how keys and headers are written and read back, and whole runs
// recorded by the runner from timed keys (which arrive between polls, as a
// player's do) and replayed from the recording to exactly the same end.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "media/input/key_recording.h"
#include "tests/runner/orsim_path.h"
#include "tests/runner/process.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::runProcess;
using testing_support::TempDir;
using testing_support::writeFile;
using testing_support::writeGameData;

using testing_support::Orsim;

// Builds every one-byte value from 1 to 255, several two-byte values starting with 0 (one of them
// "\0\0"), and the two-letter "KM". Each name keyName gives must parse as a single event carrying
// exactly the original value.
TEST(KeyName, EveryKeyValueReadsBackAsItself) {
    std::vector<std::string> values;
    for (int code = 1; code < 256; ++code) values.push_back(std::string(1, static_cast<char>(code)));
    for (const std::string& extended : {"\0\x4B"s, "\0\x4D"s, "\0\x48"s, "\0\x50"s, "\0;"s, "\0\0"s, "KM"s}) {
        values.push_back(extended);
    }
    for (const std::string& value : values) {
        const std::string name = media::keyName(value);
        // A recorded line is one event of three words.
        const auto events = media::parseKeyScript("poll 1 " + name + "\n");
        ASSERT_EQ(events.size(), 1u) << name;
        EXPECT_EQ(events[0].key, value) << name;
    }
    EXPECT_EQ(media::keyName("\0\x4B"s), "left");
    EXPECT_EQ(media::keyName("j"), "char:j");
    EXPECT_EQ(media::keyName("\x84"), "char:ä");
    EXPECT_EQ(media::keyName("\x1F"), "code:31");
}

// Writes a header, two keys and an end line, then checks that parseRecording returns every field:
// version, date, the stored high-score bytes, the end poll and the end reason.
TEST(Recording, HeaderReadsBackWithTheEvents) {
    const std::string text = media::recordingHeader("1.2.3", "2026-01-02T03:04:05Z", "\xFD\0\x01"s) +
                             media::recordingLine(3, " ") + media::recordingLine(40, "\0\x4D"s) +
                             media::recordingEnd(41, "fatal: Bad file mode");
    const media::Recording recording = media::parseRecording(text);
    EXPECT_TRUE(recording.marked);
    EXPECT_EQ(recording.version, "1.2.3");
    EXPECT_EQ(recording.date, "2026-01-02T03:04:05Z");
    // highScoreFile is nested. The outer layer is set only for a marked recording, and the inner
    // one only when the recorded folder held the file.
    ASSERT_TRUE(recording.highScoreFile.has_value());
    EXPECT_EQ(*recording.highScoreFile, std::optional<std::string>("\xFD\0\x01"s));
    EXPECT_EQ(recording.endPolls, std::optional<std::uint64_t>(41));
    EXPECT_EQ(recording.endReason, "fatal: Bad file mode");
    ASSERT_EQ(recording.events.size(), 2u);
    EXPECT_EQ(recording.events[1].poll, 40u);
    EXPECT_EQ(recording.events[1].key, "\0\x4D"s);
    EXPECT_FALSE(media::versionMismatch(recording, "1.2.3"));
    EXPECT_EQ(media::versionMismatch(recording, "1.2.4"), std::optional<std::string>(
                                                              "line 2: recorded by version 1.2.3, this is 1.2.4"));

    const media::Recording missing =
        media::parseRecording(media::recordingHeader("1.2.3", "2026-01-02T03:04:05Z", std::nullopt));
    ASSERT_TRUE(missing.highScoreFile.has_value());
    EXPECT_FALSE(missing.highScoreFile->has_value());

    // A key script of the runner's is no recording: no version to refuse.
    const media::Recording script = media::parseRecording("# version 9\npoll 3 space\n");
    EXPECT_FALSE(script.marked);
    EXPECT_FALSE(script.highScoreFile.has_value());
    EXPECT_FALSE(media::versionMismatch(script, "1.2.3"));
}

// Rests print their seconds rounded to three decimals: 0.0004 becomes 0.000 and 61.9996 becomes
// 62.000. Rests are kept in file order, and several may name the same poll.
TEST(Recording, RestsReadBackByPollAndLeaveTheKeysAsTheyWere) {
    EXPECT_EQ(media::recordingRest(41, 2.35), "# rest 41 2.350\n");
    EXPECT_EQ(media::recordingRest(7, 0.0004), "# rest 7 0.000\n");
    EXPECT_EQ(media::recordingRest(7, 61.9996), "# rest 7 62.000\n");
    const std::string keys = media::recordingLine(3, " ") + media::recordingLine(41, "\0\x4D"s);
    const std::string head = media::recordingHeader("1.2.3", "2026-01-02T03:04:05Z", std::nullopt);
    // The rest lines are deliberately placed between two keys, one at the very poll the rests
    // name, so the test checks they do not reorder or drop keys.
    const std::string text = head + media::recordingLine(3, " ") + media::recordingRest(41, 2.35) +
                             "# rest 41 0.5\n# rest 50 3\n" + media::recordingLine(41, "\0\x4D"s) +
                             media::recordingEnd(60, "farewell");
    const media::Recording recording = media::parseRecording(text);
    EXPECT_EQ(recording.rests, (std::vector<media::RecordedRest>{{41, 2.35}, {41, 0.5}, {50, 3.0}}));
    // The keys, as the key-script reader of every version reads them, are
    // those of the same recording without its rests.
    const auto pollsAndKeys = [](const std::vector<media::KeyEvent>& events) {
        std::vector<std::pair<std::uint64_t, std::string>> seen;
        for (const media::KeyEvent& event : events) seen.emplace_back(event.poll, event.key);
        return seen;
    };
    const auto withoutRests = pollsAndKeys(media::parseKeyScript(head + keys));
    EXPECT_EQ(pollsAndKeys(media::parseKeyScript(text)), withoutRests);
    EXPECT_EQ(pollsAndKeys(recording.events), withoutRests);

    // before(poll) returns the sum of every rest recorded at that poll, so 2.35 + 0.5 = 2.85 at
    // poll 41. Polls with no rest give 0.
    media::ReplayRests rests(recording.rests);
    EXPECT_EQ(rests.before(3), 0.0);
    EXPECT_DOUBLE_EQ(rests.before(41), 2.85) << "two rests before one poll add up";
    EXPECT_EQ(rests.before(49), 0.0);
    EXPECT_EQ(rests.before(50), 3.0);
    EXPECT_EQ(rests.before(51), 0.0);

    // A runner's key script has no rests.
    EXPECT_TRUE(media::parseRecording("# rest 3 1.0\npoll 3 space\n").rests.empty());
}

// Each refused line names its number with the header lines counted. The cases cover a missing
// version line, bad hex, an end or rest with wrong fields, an unknown key, poll 0, and seconds
// that are negative, have four decimals or end in a bare point.
TEST(Recording, MalformedLinesAreRefusedWithTheirNumber) {
    const std::string head = "# Orbit Ranger recording\n# version 1\n";
    const struct {
        std::string text;
        const char* says;
    } cases[] = {
        {"# Orbit Ranger recording\npoll 3 space\n", "line 1: a recording without its \"# version\" line"},
        {head + "# orscore.hi fd00f\n", "line 3: orscore.hi needs"},
        {head + "# orscore.hi xyz0\n", "line 3: orscore.hi needs"},
        {head + "poll 3 space\n# end many farewell\n", "line 4: end needs"},
        {head + "# end 12\n", "line 3: end needs"},
        {head + "poll 3 spacebar\n", "line 3: unknown key"},
        {head + "# rest 12\n", "line 3: rest needs"},
        {head + "# rest 0 1.5\n", "line 3: rest needs"},
        {head + "# rest x 1.5\n", "line 3: rest needs"},
        {head + "# rest 12 -1\n", "line 3: rest needs"},
        {head + "# rest 12 1.2345\n", "line 3: rest needs"},
        {head + "# rest 12 1.\n", "line 3: rest needs"},
    };
    for (const auto& c : cases) {
        try {
            media::parseRecording(c.text);
            // Parsing that returns normally is a failure. An exception of another type is not
            // caught and also fails the test.
            ADD_FAILURE() << c.text << "was accepted";
        } catch (const media::KeyScriptError& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

// A game as a player might play it, with keys at random moments: the title,
// the announcement, then moves and shots for a minute, and out through ESC,
// the game-over screen and "n".
std::string randomGame(unsigned seed) {
    // A fixed seed gives the same script on every run, so a failing seed can be reproduced.
    std::mt19937 random(seed);
    const char* keys[] = {"left", "right", "space", "space", "char:K", "up", "code:0,59", "char:j"};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(keys) - 1);
    // The 120 key times are drawn independently between 5 and 60 seconds, so the script lists them
    // in no particular order.
    std::uniform_real_distribution<double> when(5.0, 60.0);
    std::string script = "at 3 space\nat 4.5 space\n";
    // Repeated entries in keys make space the most likely pick, at two in eight.
    for (int i = 0; i < 120; ++i) script += "at " + std::to_string(when(random)) + " " + keys[pick(random)] + "\n";
    return script + "at 62 esc\nat 64 space\nat 66 char:n\n";
}

struct RunOutputs {
    std::string summary;
    std::string screen;
    std::string sounds;
    std::string highScore;
};

// Every run dumps the screen and logs sounds into its own data folder. The summary is taken from
// the last "polls=" to the end of output, and a missing orscore.hi reads as "(missing)".
RunOutputs run(const fs::path& data, const std::vector<std::string>& extra) {
    std::vector<std::string> arguments{"--data",       data.string(),  "--dump-screen",
                                       (data / "screen").string(), "--sound-log", (data / "sounds").string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto result = runProcess(Orsim, arguments);
    EXPECT_EQ(result.status, 0) << result.err;
    std::string summary = result.out.substr(result.out.rfind("polls="));
    return {summary, readFile(data / "screen"), readFile(data / "sounds"),
            fs::exists(data / "orscore.hi") ? readFile(data / "orscore.hi") : "(missing)"};
}

// Each case plays a key script while recording, then replays the recording in a second folder.
// Summary, final screen, sounds and high-score file must all match the original run.
TEST(Recording, ReplaysInTheRunnerToTheRecordedEnd) {
    struct Case {
        std::string name;
        std::string keys;
        int highScore;  // in the recorded run's folder at its start; -1: no file
        const char* ends;
    };
    std::vector<Case> cases = {
        {"to the farewell", "at 30 space\nat 40 space\nat 50 esc\nat 60 space\nat 70 char:n\n", 1234,
         " stop=farewell"},
        {"two games and the bonus", "at 0.5 char:+\nat 30 space\nat 32 space\nat 35 esc\nat 37 space\nat 38 char:J\n"
                                    "at 40 space\nat 41 esc\nat 43 space\nat 45 char:N\n",
         0, " stop=farewell"},
        {"keys held down and typed ahead", "at 3 space\n" + [] {
             std::string burst;
             for (int i = 0; i < 40; ++i) burst += "at 6 right\n";  // more than the buffer holds
             return burst;
         }() + "at 20 esc\nat 21 space\nat 22 char:n\n",
         0, " stop=farewell"},
        {"no high-score file", "at 30 space\n", -1, " stop=fatal: File not found"},
        {"cut off at a time", "at 30 space\nat 40 space\nat 44 space\n", 7, " stop=poll"},
    };
    // Six random games, seeds 1 to 6, are added to the fixed cases, and each must also reach the
    // farewell.
    for (unsigned seed = 1; seed <= 6; ++seed) cases.push_back({"random game " + std::to_string(seed), randomGame(seed), 0, " stop=farewell"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir played, replayed;
        // For the "no file" case, a high score of -1 writes the data and then deletes orscore.hi.
        writeGameData(played.path(), c.highScore < 0 ? 0 : c.highScore);
        if (c.highScore < 0) fs::remove(played.path() / "orscore.hi");
        // The replay's own folder holds another high score: the recording's
        // header decides where it starts.
        writeGameData(replayed.path(), 4321);
        writeFile(played.path() / "keys", c.keys);
        const fs::path recording = played.path() / "run.keys";

        std::vector<std::string> stop;
        // Only this case stops early at 47 seconds, between the keys at 44 seconds and the end of
        // the game.
        if (c.name == "cut off at a time") stop = {"--until-time", "47"};
        std::vector<std::string> record{"--keys", (played.path() / "keys").string(), "--record", recording.string()};
        record.insert(record.end(), stop.begin(), stop.end());
        // Both starting files are read before the runs, so the last check can tell whether the
        // original run saved a new score.
        const std::string playedStart = c.highScore < 0 ? "(missing)" : readFile(played.path() / "orscore.hi");
        const std::string replayedStart = readFile(replayed.path() / "orscore.hi");
        const RunOutputs original = run(played.path(), record);
        ASSERT_TRUE(fs::exists(recording));
        // No leftover "run.keys.new" file may remain next to the finished recording.
        EXPECT_FALSE(fs::exists(recording.string() + ".new"));
        const RunOutputs replay = run(replayed.path(), {"--keys", recording.string()});

        const std::string keys = readFile(recording);
        EXPECT_EQ(keys.find("at "), std::string::npos) << "timed keys are recorded at their polls";
        // A time stop falls between two polls, so only the text before " time=", the poll count,
        // has to agree.
        if (c.ends == std::string(" stop=poll")) {
            // Cut off between two polls: the replay stops just before the next.
            EXPECT_TRUE(replay.summary.find(" stop=poll") != std::string::npos) << replay.summary;
            EXPECT_EQ(original.summary.substr(0, original.summary.find(" time=")),
                      replay.summary.substr(0, replay.summary.find(" time=")));
            continue;
        }
        EXPECT_NE(original.summary.find(c.ends), std::string::npos) << original.summary;
        EXPECT_EQ(replay.summary, original.summary);
        EXPECT_EQ(replay.screen, original.screen);
        EXPECT_EQ(replay.sounds, original.sounds);
        // A saved high score is saved alike; a run that saved none leaves the
        // replay's folder as it was.
        EXPECT_EQ(replay.highScore, original.highScore == playedStart ? replayedStart : original.highScore);
    }
}

}  // namespace
