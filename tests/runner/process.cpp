/*
 * Gives the runner tests a child process and scratch files. runProcess forks, wires the child's
 * standard input, output and error to pipes, changes folder and applies a file-size limit in the
 * child, and then execs the program. The parent feeds the input and drains both outputs in a
 * single poll loop until every pipe is closed, and only then waits for the exit status. TempDir
 * owns a folder made by mkdtemp and removes it when destroyed. writeGameData writes every bank
 * file and orscore.hi in one memory-image format: a 0xFD byte, a zero word, an offset word and a
 * length word, then the data.
 */
#include "tests/runner/process.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {

namespace fs = std::filesystem;

ProcessResult runProcess(const std::string& program, const std::vector<std::string>& arguments,
                         const ProcessOptions& options) {
    // Pipes, not files, so that a file size limit does not touch the capture.
    int in[2], out[2], err[2];
    // A program may end without reading all its input; the write then fails
    // with EPIPE instead of killing the test.
    std::signal(SIGPIPE, SIG_IGN);
    if (pipe(in) != 0 || pipe(out) != 0 || pipe(err) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // In the child, the pipe ends become descriptors 0, 1 and 2. All six originals are then
    // closed, so the parent sees end of output only once the program itself closes or exits.
    if (child == 0) {
        dup2(in[0], 0);
        dup2(out[1], 1);
        dup2(err[1], 2);
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) close(fd);
        std::signal(SIGPIPE, SIG_DFL);  // an ignored signal would stay ignored across exec
        // Both a failed chdir and a failed execv end with 127, which the caller sees as an
        // ordinary exit status of 127.
        if (!options.directory.empty() && chdir(options.directory.c_str()) != 0) _exit(127);
        // The limit applies only to the child and whatever it execs. A negative value, the default
        // -1, leaves file sizes unlimited.
        if (options.fileSizeLimit >= 0) {
            // A write past the limit then fails with an error instead of a signal.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        // argv[0] is the program path, followed by the arguments, and the list ends with the null
        // pointer that execv requires.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // The parent closes the child's ends, so its reads on out and err return 0 once the child is
    // done with them.
    close(in[0]);
    close(out[1]);
    close(err[1]);

    ProcessResult result;
    std::string_view input = options.input;
    pollfd fds[3] = {{in[1], POLLOUT, 0}, {out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[3] = {nullptr, &result.out, &result.err};
    // With no input, standard input is closed at once and the child reads end of file. A negative
    // fd makes poll skip that entry.
    if (input.empty()) {
        close(in[1]);
        fds[0].fd = -1;
    }
    // The loop runs until input is fully written or failed and both outputs have reached end of
    // file. Waiting here keeps a child that fills a pipe from blocking forever.
    while (fds[0].fd >= 0 || fds[1].fd >= 0 || fds[2].fd >= 0) {
        // A signal interrupting poll only retries. Any other poll error leaves the loop and goes
        // straight to waitpid.
        if (poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].fd >= 0 && fds[0].revents != 0) {
            // A partial write is allowed: the written prefix is dropped and the rest waits for the
            // next POLLOUT. Readiness without POLLOUT, such as the child closing its end, counts
            // as a failed write and closes the pipe.
            const ssize_t put = (fds[0].revents & POLLOUT) != 0 ? write(in[1], input.data(), input.size()) : -1;
            if (put > 0) input.remove_prefix(static_cast<std::size_t>(put));
            if (put <= 0 || input.empty()) {
                close(in[1]);
                fds[0].fd = -1;
            }
        }
        for (int i = 1; i < 3; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            // A read of 0 (end of file) or an error closes that stream. Anything read is appended,
            // 4096 bytes at most per wakeup.
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<std::size_t>(got));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A normal exit gives its code. Death by a signal gives 128 plus its number, so SIGKILL (9)
    // reports 137.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

TempDir::TempDir() {
    std::string pattern = (fs::temp_directory_path() / "oranger-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the string's own buffer, so the pattern then holds the
    // created folder's name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    // Errors are swallowed because a destructor must not throw. Everything inside the folder goes
    // with it.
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

// The low byte comes first, then the next, so 320 gives 0x40 then 0x01. Bits above 16 are dropped.
std::string word(int value) {
    return {static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

// The length word counts only the data bytes. The largest bank here, 10 frames of 4 + 1600 bytes,
// gives 16040, which fits in the word.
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
        // Each frame is a word of 320 and a word of 40, then 40 * 40 = 1600 bytes of the bank's
        // colour.
        for (int i = 0; i < bank.frames; ++i) frames += word(320) + word(40) + std::string(1600, bank.colour);
        writeFile(directory / bank.name, memoryImage(frames, 0));
    }
    // The high-score data is 10 bytes, the score word followed by eight zero bytes, and it goes in
    // with the offset word 43368.
    writeFile(directory / "orscore.hi", memoryImage(word(highScore) + std::string(8, '\0'), 43368));
}

}  // namespace testing_support
