/*
 * Runs posted tasks on a fixed set of threads that share one first-in, first-out queue under one
 * mutex. post appends a task and wakes one thread. Destruction drops the tasks still queued and
 * joins after the running ones return.
 */
#include "orboard/task_pool.h"

#include <algorithm>

namespace orboard {

TaskPool::TaskPool(int threads) {
    // There is at least one thread, even for a count of 0 or less.
    for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

TaskPool::~TaskPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        // The queue is cleared under the lock, so no worker can take another task once stopping
        // starts.
        tasks_.clear();
    }
    wake_.notify_all();
    for (std::thread& thread : threads_) thread.join();
}

void TaskPool::post(std::function<void()> task) {
    {
        std::lock_guard lock(mutex_);
        tasks_.push_back(std::move(task));
    }
    wake_.notify_one();
}

void TaskPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
        // Stopping is checked before the queue, so a woken worker leaves even if tasks are still
        // queued.
        if (stopping_) return;
        std::function<void()> task = std::move(tasks_.front());
        tasks_.pop_front();
        // The lock is released while the task runs, so post and the other workers are not held up.
        lock.unlock();
        task();
        lock.lock();
    }
}

}  // namespace orboard
