#include "tests/runner/process.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
    TempDir capture;
    const fs::path in = capture.path() / "in", out = capture.path() / "out", err = capture.path() / "err";
    writeFile(in, options.input);

    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    if (child == 0) {
        const int inFd = open(in.c_str(), O_RDONLY);
        const int outFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (inFd < 0 || outFd < 0 || errFd < 0) _exit(127);
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
        if (options.fileSizeLimit >= 0) {
            // A write past the limit then fails with an error instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ProcessResult result;
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(out);
    result.err = readFile(err);
    return result;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "oranger-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

namespace {

std::string word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string memoryImage(const std::string& data, int offsetWord) {
    return "\xFD" + word(0) + word(offsetWord) + word(static_cast<int>(data.size())) + data;
}

}  // namespace

void writeGameData(const fs::path& directory, int highScore) {
    struct Bank {
        const char* name;
        int frames;
        char colour;
    };
    for (const Bank& bank : {Bank{"ship.grh", 10, 14}, Bank{"alien.grh", 9, 10}, Bank{"expld.grh", 8, 12},
                             Bank{"orh0.grh", 8, 13}, Bank{"orh1.grh", 9, 9}}) {
        std::string frames;
        for (int i = 0; i < bank.frames; ++i) frames += word(320) + word(40) + std::string(1600, bank.colour);
        writeFile(directory / bank.name, memoryImage(frames, 0));
    }
    writeFile(directory / "orscore.hi", memoryImage(word(highScore) + std::string(8, '\0'), 43368));
}

}  // namespace testing_support
