// The pool of workers that replay submitted runs beside the server's
// connections. Each replay runs in a process of its own (this program's
// "check-run" command): the game's state is one per process, and a run
// that goes wrong takes only its own process down. The queue is bounded: a
// submission that finds it full is turned away at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "orboard/run_check.h"

namespace orboard {

class Verifier {
public:
    // `program`: this program's path; `dataDir`: the folder with the game's
    // banks.
    Verifier(std::string program, std::string dataDir, int workers, std::size_t queueLimit);
    // Finishes every run already taken in.
    ~Verifier();
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    // The run's check to come, or nothing when the queue is full.
    std::optional<std::future<RunCheck>> submit(std::string recording);

    int workers() const { return static_cast<int>(threads_.size()); }

    // Runs being replayed and runs waiting for a worker, now.
    struct Load {
        int replaying = 0;
        int waiting = 0;
    };
    Load load();

private:
    struct Job {
        std::string recording;
        std::promise<RunCheck> result;
    };

    void work();
    RunCheck replay(const std::string& recording) const;

    const std::string program_;
    const std::string dataDir_;
    const std::size_t queueLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> queue_;
    int replaying_ = 0;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orboard
