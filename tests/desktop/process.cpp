/*
 * Starts a child with fork and execvp, ties it to this program with a parent-death signal, and
 * gets its exit status by polling waitpid. waitFor keeps the status once it is seen, and the
 * destructor kills and reaps only a child whose status was never taken. runCommand pairs the two
 * for a one-off command, and inPath looks for an executable in PATH.
 */
#include "process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace desktop_test {

Process::Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                 const std::string& folder, const std::string& output) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Taken before fork so the child can tell whether this program already ended before prctl took
    // effect; then getppid differs and the child exits with 125.
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The child goes with this program also when it ends without running
        // destructors: a sanitizer's report, Xlib's exit on an X error, or
        // ctest killing it at its timeout.
        if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) _exit(125);
        // putenv keeps the pointer itself; in the child the strings live on in its copy of memory
        // until exec.
        for (const std::string& e : environment) putenv(const_cast<char*>(e.c_str()));
        if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
        if (!output.empty()) {
            const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (fd >= 0) {
                dup2(fd, 1);
                dup2(fd, 2);
                close(fd);
            }
        }
        execvp(args[0], args.data());
        // Reached only when exec failed; _exit skips this program's destructors and atexit
        // handlers in the child.
        _exit(127);
    }
}

Process::~Process() {
    if (pid_ > 0 && !status_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::optional<int> Process::waitFor(std::chrono::milliseconds limit) {
    if (status_ || pid_ <= 0) return status_;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int raw = 0;
        const pid_t done = waitpid(pid_, &raw, WNOHANG);
        if (done == pid_) {
            // A child killed by SIGKILL, signal 9, gives 128 + 9 = 137.
            status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
            return status_;
        }
        if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

std::optional<int> runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                              std::chrono::milliseconds limit, const std::string& output) {
    Process p(argv, environment, {}, output);
    return p.waitFor(limit);
}

bool inPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path != nullptr ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // Empty PATH entries are skipped rather than taken as the current folder.
        if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace desktop_test
