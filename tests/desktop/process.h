// Child processes for the real-window tests: started with extra environment
// variables in a folder of their choice, waited for with a time limit, and
// killed when the test lets go of them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace desktop_test {

class Process {
public:
    // Starts argv[0] (searched in PATH) in `folder` (empty: the current one)
    // with `environment` ("NAME=value") added; stdout and stderr go to
    // `output` when it is not empty. It is killed when this object goes or
    // this program ends, whichever comes first.
    Process(const std::vector<std::string>& argv, const std::vector<std::string>& environment = {},
            const std::string& folder = {}, const std::string& output = {});
    ~Process();
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    // The exit status once the process has ended within `limit`; a process
    // ended by a signal gives 128 + the signal.
    std::optional<int> waitFor(std::chrono::milliseconds limit);

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Runs a command to its end (at most `limit`) and gives its exit status.
std::optional<int> runCommand(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                              std::chrono::milliseconds limit, const std::string& output = {});

// True when `name` is an executable in PATH.
bool inPath(const std::string& name);

}  // namespace desktop_test
