/*
 * Replays submitted recordings in child processes on a fixed set of worker threads. submit queues
 * a recording with a promise and hands back its future; it refuses when stopping or when the queue
 * is at queueLimit_. A worker takes the oldest job and counts it in replaying_. replay spawns this
 * program's check-run command, writes the recording to its stdin, and reads its stdout until it
 * closes or a minute passes. It then reaps the child and turns the output into a RunCheck. After
 * destruction sets stopping_, the workers empty the queue before they exit.
 */
#include "orboard/verifier.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

// The POSIX variable holding the current environment, passed unchanged to each child.
extern char** environ;

namespace orboard {

namespace {

// A replay is capped at two hours of the game's time, which takes well under
// a minute; a process still running after this is stuck and is ended.
constexpr auto ReplayRealTimeLimit = std::chrono::seconds(60);

RunCheck failed(std::string why) {
    RunCheck check;
    check.outcome = RunCheck::Outcome::Failed;
    check.error = std::move(why);
    return check;
}

// A pipe whose ends close with it; the ends are not inherited by other
// processes than the one they are handed to.
struct Pipe {
    int ends[2] = {-1, -1};
    Pipe() {
        // When pipe2 fails, both ends stay -1, so ok() is false and the destructor closes nothing.
        if (pipe2(ends, O_CLOEXEC) != 0) ends[0] = ends[1] = -1;
    }
    ~Pipe() {
        closeEnd(0);
        closeEnd(1);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    bool ok() const { return ends[0] >= 0; }
    // Closing marks the end -1, so the destructor never closes the same descriptor twice.
    void closeEnd(int i) {
        if (ends[i] >= 0) close(ends[i]);
        ends[i] = -1;
    }
};

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        // An interrupted write is retried. A failed write ends the send, for example EPIPE once
        // the child has exited, since the server ignores SIGPIPE.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Reads `fd` to its end or until `deadline`; false when the time ran out.
bool readAll(int fd, std::string& out, std::chrono::steady_clock::time_point deadline) {
    char buffer[4096];
    for (;;) {
        // The time left is worked out again on each turn, so the whole read, not each poll, is
        // bounded by the deadline.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd watched{fd, POLLIN, 0};
        const int ready = poll(&watched, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // Running out of time and a poll error both give false.
        if (ready <= 0) return false;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        // A read of zero bytes means the child closed its stdout.
        if (n <= 0) return true;
        out.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

Verifier::Verifier(std::string program, std::string dataDir, int workers, std::size_t queueLimit)
    : program_(std::move(program)), dataDir_(std::move(dataDir)), queueLimit_(queueLimit) {
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
}

Verifier::~Verifier() {
    {
        const std::lock_guard lock(mutex_);
        // Only the flag is set here; jobs already queued are left for the workers to finish.
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

std::optional<std::future<RunCheck>> Verifier::submit(std::string recording) {
    std::future<RunCheck> result;
    {
        const std::lock_guard lock(mutex_);
        // The limit counts only waiting jobs, not the ones being replayed. With a limit of 4 and
        // two workers busy, four more runs can still wait.
        if (stopping_ || queue_.size() >= queueLimit_) return std::nullopt;
        queue_.push_back(Job{std::move(recording), {}});
        // The future is taken under the lock while the job is still at the back, before any worker
        // can move it out.
        result = queue_.back().result.get_future();
    }
    wake_.notify_one();
    return result;
}

void Verifier::work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            // Runs taken in are all replayed and answered before the end.
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            // The count rises in the same locked step that pops the job, so load() never sees the
            // job in neither count.
            ++replaying_;
        }
        // The replay runs without the lock, so submit, load and the other workers go on meanwhile.
        RunCheck check = replay(job.recording);
        {
            const std::lock_guard lock(mutex_);
            --replaying_;
        }
        job.result.set_value(std::move(check));
    }
}

Verifier::Load Verifier::load() {
    const std::lock_guard lock(mutex_);
    // Both counts are read under one lock, so they describe the same moment.
    return {replaying_, static_cast<int>(queue_.size())};
}

RunCheck Verifier::replay(const std::string& recording) const {
    Pipe input;
    Pipe output;
    // errno here comes from the failed pipe2.
    if (!input.ok() || !output.ok()) return failed(std::string("cannot start a replay: ") + std::strerror(errno));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's stdin becomes the input pipe's read end and its stdout the output pipe's write
    // end. The original descriptors close on exec, because they were opened with O_CLOEXEC.
    posix_spawn_file_actions_adddup2(&actions, input.ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output.ends[1], STDOUT_FILENO);
    // The server blocks its stop signals and ignores SIGPIPE; the replay
    // starts with neither.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    // An empty mask lets the child receive the signals that the server blocks.
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    // SIGPIPE gets its default action back in the child.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const char* const argv[] = {program_.c_str(), "check-run", "--data", dataDir_.c_str(), nullptr};
    pid_t child = -1;
    const int spawned =
        posix_spawn(&child, program_.c_str(), &actions, &attributes, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) return failed(std::string("cannot start a replay: ") + std::strerror(spawned));
    // The parent closes the child's ends here. Without this, the child would never see the end of
    // its input, and readAll would wait the full minute for an end of file that cannot come while
    // the parent still holds the write end.
    input.closeEnd(0);
    output.closeEnd(1);

    // The replay reads the whole recording before it writes anything.
    const bool sent = writeAll(input.ends[1], recording);
    // Closing the write end tells the child that the recording is complete.
    input.closeEnd(1);
    std::string answer;
    // The output is read only when the whole recording was sent; the deadline is one minute from
    // now.
    const bool finished = sent && readAll(output.ends[0], answer, std::chrono::steady_clock::now() + ReplayRealTimeLimit);
    // A child that is stuck, or that did not take the recording, is killed first, so the waitpid
    // below cannot hang on it.
    if (!finished) kill(child, SIGKILL);
    int status = 0;
    // Reaps the child, and retries when a signal interrupts the wait.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (!finished) return failed(sent ? "the replay took too long" : "the replay did not take the recording");
    // Death by a signal, or a non-zero exit, is a failure even when the child printed an answer.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return failed("the replay process failed");
    try {
        // A parse failure thrown as a std::exception becomes a Failed check that carries its
        // message.
        return runCheckFromJson(answer);
    } catch (const std::exception& error) {
        return failed(std::string("the replay's answer is unreadable: ") + error.what());
    }
}

}  // namespace orboard
