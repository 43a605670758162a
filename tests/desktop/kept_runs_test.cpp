// The desktop's last runs: room is made for each new one by removing the
// oldest, and two runs of the same second do not share a file.
#include "media/sdl/kept_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <unistd.h>

namespace media::sdl {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

void touch(const fs::path& path) { std::ofstream(path) << "# Orbit Ranger recording\n"; }

class KeptRunsTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("kept-runs-test-" + std::to_string(::getpid()));
        fs::remove_all(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    fs::path folder_;
};

TEST_F(KeptRunsTest, TheOldestGoUntilTheNewRunMakesTheNumber) {
    fs::create_directories(folder_);
    // 22 whole recordings and one a crash left, a day apart, and a file of
    // the player's own that is no recording.
    for (int day = 10; day < 32; ++day) touch(folder_ / ("202612" + std::to_string(day) + "-120000.keys"));
    touch(folder_ / "20261201-120000.keys.new");
    touch(folder_ / "notes.txt");
    const std::time_t started = 1'900'000'000;
    const std::string next = nextKeptRun(folder_.string(), started, 20);

    const std::vector<std::string> left = namesIn(folder_);
    EXPECT_EQ(left.size(), 20u);  // 19 recordings and the notes
    EXPECT_EQ(left.front(), "20261213-120000.keys");
    EXPECT_EQ(left.back(), "notes.txt");
    EXPECT_EQ(fs::path(next).parent_path(), folder_);
    EXPECT_TRUE(fs::path(next).filename().string().ends_with(".keys"));

    // A second run in the same second is numbered.
    touch(next);
    const std::string same = nextKeptRun(folder_.string(), started, 20);
    EXPECT_EQ(fs::path(same).filename().string(), fs::path(next).stem().string() + "-2.keys");
}

TEST_F(KeptRunsTest, AMissingFolderIsMadeAndOneThatCannotBeGivesNoPath) {
    EXPECT_FALSE(nextKeptRun((folder_ / "runs").string(), 0).empty());
    EXPECT_TRUE(fs::is_directory(folder_ / "runs"));
    touch(folder_ / "file");
    EXPECT_EQ(nextKeptRun((folder_ / "file" / "runs").string(), 0), "");
    EXPECT_EQ(nextKeptRun("", 0), "");
}

}  // namespace
}  // namespace media::sdl
