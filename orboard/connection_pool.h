// Connections to a database shared by the server's threads: each takes one
// for a request and gives it back; a new one is opened when none is free.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orboard {

template <typename Connection>
class ConnectionPool {
public:
    explicit ConnectionPool(std::function<std::unique_ptr<Connection>()> open) : open_(std::move(open)) {}

    // A connection for as long as the lease lives.
    class Lease {
    public:
        Lease(ConnectionPool& pool, std::unique_ptr<Connection> connection)
            : pool_(pool), connection_(std::move(connection)) {}
        ~Lease() {
            if (connection_) pool_.giveBack(std::move(connection_));
        }
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        Connection& operator*() { return *connection_; }
        Connection* operator->() { return connection_.get(); }
        // A connection that failed is not given back.
        void drop() { connection_.reset(); }

    private:
        ConnectionPool& pool_;
        std::unique_ptr<Connection> connection_;
    };

    Lease lease() {
        {
            const std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                std::unique_ptr<Connection> connection = std::move(idle_.back());
                idle_.pop_back();
                return Lease(*this, std::move(connection));
            }
        }
        return Lease(*this, open_());
    }

private:
    void giveBack(std::unique_ptr<Connection> connection) {
        const std::lock_guard lock(mutex_);
        idle_.push_back(std::move(connection));
    }

    std::function<std::unique_ptr<Connection>()> open_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace orboard
