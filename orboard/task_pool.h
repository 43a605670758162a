// Threads that run tasks in the order they come: the HTTP server's handlers,
// which may wait on the database or on a replay while the event loop goes on.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orboard {

class TaskPool {
public:
    explicit TaskPool(int threads);
    // Finishes the tasks begun; those not begun are dropped.
    ~TaskPool();
    TaskPool(const TaskPool&) = delete;
    TaskPool& operator=(const TaskPool&) = delete;

    void post(std::function<void()> task);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> tasks_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace orboard
