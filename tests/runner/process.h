// Runs a program for a test: given standard input, standard output and error
// captured, in a given folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
    int status = -1;  // exit status, or 128 + signal
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::filesystem::path directory;  // empty: the current one
    std::string input;                // standard input, then end of input
    long fileSizeLimit = -1;          // bytes; files cannot grow past it (-1: none)
};

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options = {});

// A fresh empty folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// The five bank files (every frame 40x40 of one colour) and an orscore.hi
// holding `highScore`, as the game reads them.
void writeGameData(const std::filesystem::path& directory, int highScore);

}  // namespace testing_support
