// topwipe on a pseudo-terminal, as a user at a terminal meets it: colours and
// cursor moves, the terminal's own echo, Ctrl-C and Ctrl-D, the wait for a
// key after a failed write.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>

#include "tests/runner/process.h"
#include "tests/topwipe/topwipe_files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using topwipe_test::OldFile;
using topwipe_test::Topwipe;

// The tail of the question; once it has arrived, the whole prompt has been written.
const std::string Prompt = "zurücksetzen<J/N>? ";

// topwipe running on the slave side of a pseudo-terminal.
class TerminalRun {
public:
    // forkpty gives the child a 25x80 terminal and keeps the master side in master_. SIGXFSZ is
    // ignored so that a write over the file size limit fails with an error instead of killing the
    // program. Exit status 127 marks a failed chdir or exec. If forkpty fails, child_ is negative
    // and started() is false.
    explicit TerminalRun(const fs::path& directory, long fileSizeLimit = -1) {
        winsize size{};
        size.ws_row = 25;
        size.ws_col = 80;
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ == 0) {
            if (chdir(directory.c_str()) != 0) _exit(127);
            if (fileSizeLimit >= 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{static_cast<rlim_t>(fileSizeLimit), static_cast<rlim_t>(fileSizeLimit)};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
            execl(Topwipe.c_str(), Topwipe.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    // The child is killed and reaped only when finish never recorded a status.
    ~TerminalRun() {
        if (child_ > 0 && status_ < 0) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    TerminalRun(const TerminalRun&) = delete;
    TerminalRun& operator=(const TerminalRun&) = delete;

    bool started() const { return child_ > 0; }

    // Reads until `part` has appeared after position `from`, or 5 s passed.
    bool waitFor(const std::string& part, std::size_t from = 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (output_.find(part, from) == std::string::npos) {
            if (std::chrono::steady_clock::now() > deadline || !readSome(100)) return false;
        }
        return true;
    }

    // Keys go to the master, so the terminal delivers them and echoes them as a user would see.
    void type(const std::string& keys) { ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size())); }

    // Reads everything up to the program's end; its exit status, or 128 + signal.
    int finish() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (std::chrono::steady_clock::now() < deadline && readSome(100)) {
        }
        int status = 0;
        waitpid(child_, &status, 0);
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
    }

    // With WNOHANG, waitpid returns 0 while the child is still alive.
    bool stillRunning() { return waitpid(child_, nullptr, WNOHANG) == 0; }

    const std::string& output() const { return output_; }

private:
    // False at the end of output (the terminal closed) or after a quiet spell.
    bool readSome(int milliseconds) {
        pollfd fd{master_, POLLIN, 0};
        // A quiet poll goes on reading while the child lives. A read of 0 or less means the slave
        // side has closed.
        if (poll(&fd, 1, milliseconds) <= 0) return stillRunning();
        char buffer[4096];
        const ssize_t got = read(master_, buffer, sizeof buffer);
        if (got <= 0) return false;
        output_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    int master_ = -1;
    pid_t child_ = -1;
    int status_ = -1;
    std::string output_;
};

// In order: a screen clear, the title in light red, then the question at row 5, column 1 in
// another colour. After the echoed answer come the colour reset, the clear and the cursor home.
TEST(TopwipeTerminal, AsksInColourAndWritesOnJ) {
    TempDir dir;
    TerminalRun run(dir.path());
    ASSERT_TRUE(run.started());
    ASSERT_TRUE(run.waitFor(Prompt)) << run.output();
    run.type("j\r");
    EXPECT_EQ(run.finish(), 0);

    const std::string& out = run.output();
    const std::size_t title = out.find("\x1b[91;25m   Orbit Ranger");  // light red
    const std::size_t question = out.find("\x1b[96;25m\x1b[5;1HDerzeitigen HISCORE-Stand wirklich " + Prompt);
    EXPECT_LT(out.find("\x1b[2J"), title) << out;
    ASSERT_NE(title, std::string::npos) << out;
    ASSERT_NE(question, std::string::npos) << out;
    EXPECT_LT(title, question);
    // The terminal echoed the answer; at the end colours are restored and
    // the screen cleared.
    const std::size_t echo = out.find("j\r\n", question);
    ASSERT_NE(echo, std::string::npos) << out;
    EXPECT_NE(out.find("\x1b[0m\x1b[2J\x1b[H", echo), std::string::npos) << out;
    EXPECT_EQ(readFile(dir.path() / "orscore.hi").size(), 17u);
}

// J,N gets a redo followed by the question; Ja gets the question again at row 5 with no redo.
TEST(TopwipeTerminal, RefusedAndInvalidAnswersAskAgain) {
    TempDir dir;
    writeFile(dir.path() / "orscore.hi", OldFile);
    TerminalRun run(dir.path());
    ASSERT_TRUE(run.waitFor(Prompt)) << run.output();
    std::size_t from = run.output().size();
    run.type("J,N\r");
    ASSERT_TRUE(run.waitFor("Redo from start\r\nDerzeitigen", from)) << run.output();
    from = run.output().size();
    run.type("Ja\r");
    // Asked again at row 5.
    ASSERT_TRUE(run.waitFor("\x1b[5;1HDerzeitigen", from)) << run.output();
    run.type("n\r");
    EXPECT_EQ(run.finish(), 0);
    EXPECT_EQ(readFile(dir.path() / "orscore.hi"), OldFile);
}

// Ctrl-C ends the program by SIGINT, even after J was typed without Enter, and Ctrl-D gives status
// 1. In each case the colour reset follows the prompt, and no file is created.
TEST(TopwipeTerminal, CtrlCAndCtrlDWriteNothingAndRestoreColours) {
    struct Case {
        const char* keys;
        int status;
    };
    for (const Case& c : {Case{"\x03", 128 + SIGINT}, Case{"\x04", 1}, Case{"J\x03", 128 + SIGINT}}) {
        TempDir dir;
        TerminalRun run(dir.path());
        ASSERT_TRUE(run.waitFor(Prompt)) << run.output();
        const std::size_t asked = run.output().size();
        run.type(c.keys);
        EXPECT_EQ(run.finish(), c.status) << c.keys;
        EXPECT_NE(run.output().find("\x1b[0m", asked), std::string::npos) << run.output();
        EXPECT_FALSE(fs::exists(dir.path() / "orscore.hi")) << c.keys;
    }
}

// With the 8-byte limit the write fails. The report appears, and the program waits for a key
// before it ends with status 1.
TEST(TopwipeTerminal, FailedWriteReportsOnceWaitsForAKeyAndKeepsTheScreen) {
    TempDir dir;
    writeFile(dir.path() / "orscore.hi", OldFile);
    TerminalRun run(dir.path(), 8);
    ASSERT_TRUE(run.waitFor(Prompt)) << run.output();
    const std::size_t answered = run.output().size();
    run.type("J\r");
    ASSERT_TRUE(run.waitFor("Hit any key to return to system", answered)) << run.output();
    EXPECT_TRUE(run.stillRunning());
    run.type("x");
    EXPECT_EQ(run.finish(), 1);

    // Only output after the answer is checked: one report, no screen clear, and the old file kept.
    const std::string after = run.output().substr(answered);
    const std::size_t report = after.find("Hit any key to return to system");
    EXPECT_EQ(after.find("Hit any key to return to system", report + 1), std::string::npos) << after;
    EXPECT_EQ(after.find("\x1b[2J"), std::string::npos) << "the screen was cleared: " << after;
    EXPECT_EQ(readFile(dir.path() / "orscore.hi"), OldFile);
}

}  // namespace
