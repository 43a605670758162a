// orboard: the high-score board where every entry is a run the game has
// replayed. See usageText() and orboard(1).
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>

#include "orboard/command_line.h"
#include "orboard/run_check.h"
#include "orboard/server.h"
#include "orboard/store.h"
#include "orboard/submit.h"
#include "orboard/verifier.h"

namespace {

using orboard::CommandLine;

// The installed banks, found from where this program is.
std::string installedDataDir() {
    std::error_code ignored;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ignored);
    return (self.parent_path() / ORBOARD_BIN_TO_DATA).lexically_normal().string();
}

// The replay process: the recording on standard input, the check as JSON
// on standard output.
int checkRun(const CommandLine& line) {
    // Replays are batch work: while they keep every core busy, the server's
    // answers to readers come first. (Failing that, the replay runs as is.)
    setpriority(PRIO_PROCESS, 0, 10);
    const std::string recording(std::istreambuf_iterator<char>(std::cin), {});
    const std::string data = line.dataDir.empty() ? installedDataDir() : line.dataDir;
    if (chdir(data.c_str()) != 0) {
        std::perror(("orboard: cannot enter " + data).c_str());
        return 1;
    }
    // The program's own words at its farewell go nowhere: standard output
    // carries the answer alone.
    const int answer = dup(STDOUT_FILENO);
    const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (answer < 0 || nowhere < 0 || dup2(nowhere, STDOUT_FILENO) < 0) {
        std::perror("orboard: cannot set the replay's output aside");
        return 1;
    }
    close(nowhere);
    const std::string json = orboard::toJson(orboard::checkRun(recording)) + "\n";
    std::fflush(stdout);
    return write(answer, json.data(), json.size()) == static_cast<ssize_t>(json.size()) ? 0 : 1;
}

// Every connection takes a descriptor: the soft limit goes up to what the
// system allows, for thousands of spectators at once.
void raiseOpenFileLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max) return;
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
}

int serve(const CommandLine& line) {
    // SIGTERM and Ctrl+C reach the thread that waits for them only; a write
    // to a replay that has ended is an error, not the end.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);
    raiseOpenFileLimit();

    const std::string data = line.dataDir.empty() ? installedDataDir() : line.dataDir;
    if (!std::filesystem::exists(std::filesystem::path(data) / "ship.grh")) {
        std::fprintf(stderr, "orboard: the game's banks are not in %s (--data DIR)\n", data.c_str());
        return 1;
    }
    std::unique_ptr<orboard::Store> store;
    try {
        store = orboard::openStore(line.db.empty() ? orboard::defaultStoreUrl() : line.db);
    } catch (const orboard::StoreError& error) {
        std::fprintf(stderr, "orboard: %s\n", error.what());
        return 1;
    }
    std::error_code ignored;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe", ignored).string();
    const int workers = line.workers > 0 ? line.workers : static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    std::string error;
    bool served = false;
    {
        const int queueLimit = line.queueLimit > 0 ? line.queueLimit : 8 * workers;
        orboard::Verifier verifier(self, std::filesystem::absolute(data).string(), workers,
                                   static_cast<std::size_t>(queueLimit));
        orboard::Server server(line.server, *store, verifier);
        std::thread stopper([&server, &stopSignals] {
            int signal = 0;
            sigwait(&stopSignals, &signal);
            if (signal != 0) server.stop();
        });
        served = server.run(error);
        // The server ended by itself (it could not listen): the waiting
        // thread is let go by a signal of its own.
        if (!served) kill(getpid(), SIGTERM);
        stopper.join();
    }
    if (!served) {
        std::fprintf(stderr, "orboard: %s\n", error.c_str());
        return 1;
    }
    std::fputs("orboard: stopped\n", stderr);
    return 0;
}

int remove(const CommandLine& line) {
    try {
        const auto store = orboard::openStore(line.db.empty() ? orboard::defaultStoreUrl() : line.db);
        if (!store->remove(line.removeId)) {
            std::fprintf(stderr, "orboard: there is no entry %lld\n", line.removeId);
            return 1;
        }
    } catch (const orboard::StoreError& error) {
        std::fprintf(stderr, "orboard: %s\n", error.what());
        return 1;
    }
    std::printf("Entry %lld is off the board.\n", line.removeId);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine line = orboard::parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    switch (line.command) {
    case CommandLine::Command::Help:
        std::fputs(orboard::usageText().c_str(), stdout);
        return 0;
    case CommandLine::Command::Version:
        std::puts("orboard " ORANGER_VERSION);
        return 0;
    case CommandLine::Command::Error:
        std::fprintf(stderr, "orboard: %s\n%s", line.error.c_str(), orboard::usageText().c_str());
        return 2;
    case CommandLine::Command::CheckRun:
        return checkRun(line);
    case CommandLine::Command::Serve:
        return serve(line);
    case CommandLine::Command::Remove:
        return remove(line);
    case CommandLine::Command::Submit:
        return orboard::submitFile(line.file, line.name, line.serverUrl);
    }
    return 2;
}
