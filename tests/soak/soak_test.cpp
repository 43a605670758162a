// A thousand games in a row in one run of the headless runner, played by a
// seeded random key script of moves, shots, ESC and "J". While it runs, the
// runner's memory is sampled and the high-score file is read over and over:
// the memory must stay flat, and every read must find a whole high-score
// file holding the starting high score or one that a game saved. Since reads
// catch a half-written file only by luck, the game folder is also watched:
// the high-score file must only ever be replaced whole, never written in
// place.
//
// ORANGER_SOAK_GAMES sets how many games at least (default 1000).
#include <fcntl.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool UnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool UnderAddressSanitizer = true;
#else
constexpr bool UnderAddressSanitizer = false;
#endif
#else
constexpr bool UnderAddressSanitizer = false;
#endif


namespace fs = std::filesystem;
using namespace std::chrono_literals;

const char* const Banks[] = {"ship.grh", "alien.grh", "expld.grh", "orh0.grh", "orh1.grh"};
const std::string FreshHighScore("\xFD\x00\x00\x36\x00\x0A\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00\x00", 17);
// The header of a high-score file the game saved: marker, segment 0, the
// game's offset word 43368, length 10.
const std::string SavedHeader("\xFD\x00\x00\x68\xA9\x0A\x00", 7);

// The starting file, or a whole file that the game saved.
bool wholeHighScoreFile(const std::string& file) {
    return file == FreshHighScore || (file.size() == 17 && file.compare(0, 7, SavedHeader) == 0);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

int gamesTarget() {
    const char* games = std::getenv("ORANGER_SOAK_GAMES");
    return games != nullptr && std::atoi(games) > 0 ? std::atoi(games) : 1000;
}

// Keys at random moments 0.02..0.5 virtual seconds apart: mostly moves and
// shots, now and then ESC (which ends a game), "J"/"j" and Enter (which
// start the next one from the prompt, or pass any other wait). After `play`
// seconds only ESC and "N" come, which end the last game and the run.
std::string keyScript(std::uint32_t seed, double play) {
    std::mt19937 random(seed);
    struct Weighted {
        const char* key;
        unsigned weight;
    };
    const Weighted keys[] = {{"left", 30}, {"right", 30}, {"space", 30}, {"esc", 1},
                             {"char:J", 3}, {"char:j", 3},  {"enter", 3}};
    unsigned total = 0;
    for (const Weighted& k : keys) total += k.weight;
    std::ostringstream script;
    script.setf(std::ios::fixed);
    script.precision(3);
    double t = 0.0;
    while (t < play) {
        t += 0.02 + static_cast<double>(random() % 481) / 1000.0;
        unsigned pick = random() % total;
        const Weighted* k = keys;
        while (pick >= k->weight) pick -= (k++)->weight;
        script << "at " << t << ' ' << k->key << '\n';
    }
    for (int i = 0; i < 20; ++i) script << "at " << (t += 0.5) << (i % 2 == 0 ? " esc\n" : " char:N\n");
    return script.str();
}

std::optional<long> statusField(pid_t pid, const std::string& field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(field + ":", 0) == 0) return std::atol(line.c_str() + field.size() + 1);
    }
    return std::nullopt;
}

struct Observation {
    std::vector<long> rssKb;              // resident set, sampled in order
    long peakKb = 0;                      // high-water mark at the last sample
    std::vector<std::string> badFiles;    // reads that were not a whole file
    std::vector<int> highScoresSeen;      // in the order read
    int writtenInPlace = 0;               // changes to orscore.hi's own bytes
    int replaced = 0;                     // orscore.hi put in place whole
};

// Counts what happened to orscore.hi in the watched folder.
void drainWatch(int watch, Observation& seen) {
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = read(watch, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && std::string(event->name) == "orscore.hi") {
                if (event->mask & IN_MODIFY) ++seen.writtenInPlace;
                if (event->mask & IN_MOVED_TO) ++seen.replaced;
            }
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
}

std::int16_t highScoreOf(const std::string& file) {
    return static_cast<std::int16_t>(static_cast<unsigned char>(file[7]) |
                                     static_cast<unsigned char>(file[8]) << 8);
}

class Soak : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "orbit-ranger-soak-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        game_ = folder_ / "game";
        fs::create_directory(game_);
        for (const char* bank : Banks) fs::copy_file(fs::path(ORANGER_BANK_DIR) / bank, game_ / bank);
        std::ofstream(game_ / "orscore.hi", std::ios::binary) << FreshHighScore;
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(folder_);
    }

    // Runs orsim to its end, watching it meanwhile; the exit status.
    int runWatched(const std::vector<std::string>& args, Observation& seen) {
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, (folder_ / "orsim.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch < 0 || inotify_add_watch(watch, game_.c_str(), IN_MODIFY | IN_MOVED_TO) < 0) return -1;
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            close(watch);
            return -1;
        }

        const fs::path score = game_ / "orscore.hi";
        int raw = 0;
        for (;;) {
            if (const auto rss = statusField(pid, "VmRSS")) seen.rssKb.push_back(*rss);
            if (const auto peak = statusField(pid, "VmHWM")) seen.peakKb = std::max(seen.peakKb, *peak);
            const std::string file = readFile(score);
            if (wholeHighScoreFile(file)) {
                seen.highScoresSeen.push_back(highScoreOf(file));
            } else {
                seen.badFiles.push_back(file);
            }
            drainWatch(watch, seen);
            if (waitpid(pid, &raw, WNOHANG) == pid) break;
            std::this_thread::sleep_for(5ms);
        }
        drainWatch(watch, seen);
        close(watch);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
    }

    fs::path folder_;
    fs::path game_;  // the runner's data folder: banks and orscore.hi only
};

TEST_F(Soak, AThousandGamesInARowKeepMemoryFlatAndTheHighScoreFileWhole) {
    const int target = gamesTarget();
    // About 30 virtual seconds a game with these keys; half as much again
    // leaves room for longer games.
    std::ofstream(folder_ / "keys") << keyScript(20261212, 45.0 * target);

    Observation seen;
    const int status = runWatched({ORSIM_PATH, "--data", game_.string(), "--keys", (folder_ / "keys").string(),
                                   "--trace", (folder_ / "trace").string()},
                                  seen);
    const std::string out = readFile(folder_ / "orsim.out");
    ASSERT_EQ(status, 0) << out;
    EXPECT_NE(out.find("stop=farewell"), std::string::npos) << "the run did not end at the farewell: " << out;

    // Games played, and every high score saved on the way.
    int games = 0;
    std::vector<int> saved;
    std::ifstream trace(folder_ / "trace");
    for (std::string line; std::getline(trace, line);) {
        if (line.find("\"type\":\"levelStart\",\"level\":1}") != std::string::npos) ++games;
        const std::size_t at = line.find("\"type\":\"highScoreSaved\",\"score\":");
        if (at != std::string::npos) saved.push_back(std::atoi(line.c_str() + line.find("\"score\":", at) + 8));
    }
    EXPECT_GE(games, target);
    ASSERT_FALSE(saved.empty()) << "no game beat the high score: the file was never rewritten";
    EXPECT_TRUE(std::is_sorted(saved.begin(), saved.end()));

    // The file, read while the games went on: whole every time, and holding
    // the starting high score or one that was saved.
    EXPECT_TRUE(seen.badFiles.empty()) << seen.badFiles.size() << " reads found a damaged file, first "
                                       << seen.badFiles.front().size() << " bytes";
    for (int h : seen.highScoresSeen) {
        EXPECT_TRUE(h == 0 || std::find(saved.begin(), saved.end(), h) != saved.end()) << "high score " << h;
    }
    EXPECT_TRUE(std::is_sorted(seen.highScoresSeen.begin(), seen.highScoresSeen.end()))
        << "an older high score came back";
    EXPECT_EQ(seen.writtenInPlace, 0) << "the high-score file was written in place";
    EXPECT_EQ(seen.replaced, static_cast<int>(saved.size()));
    const std::string last = readFile(game_ / "orscore.hi");
    ASSERT_TRUE(wholeHighScoreFile(last));
    EXPECT_EQ(highScoreOf(last), saved.back());

    // Memory: the last tenth of the run uses no more than the second tenth
    // (the first holds the start-up) and a little slack. Under
    // AddressSanitizer freed memory waits in its quarantine and the resident
    // size says nothing; its leak check takes the place of this one there.
    ASSERT_GE(seen.rssKb.size(), 20u) << "too few samples to judge the memory";
    const std::size_t tenth = seen.rssKb.size() / 10;
    const long early = *std::max_element(seen.rssKb.begin() + tenth, seen.rssKb.begin() + 2 * tenth);
    const long late = *std::max_element(seen.rssKb.end() - tenth, seen.rssKb.end());
    if (!UnderAddressSanitizer) {
        EXPECT_LE(late, early + 1024) << "resident memory grew from " << early << " kB to " << late << " kB";
    }
    std::cout << games << " games, " << saved.size() << " high scores saved, " << seen.rssKb.size()
              << " samples; resident " << early << " kB early, " << late << " kB late, peak " << seen.peakKb
              << " kB\n";
}

}  // namespace
