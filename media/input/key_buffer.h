// The keyboard buffer: keys typed and not yet read, oldest first. Filled by
// the backend from any thread, emptied by the program one key per poll.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

namespace media {

class KeyBuffer {
public:
    static constexpr std::size_t Capacity = 15;
    using Observer = std::function<void(std::uint64_t poll, std::string_view key)>;

    // Adds a key value of one or two characters; false (the key is dropped)
    // when the buffer is full or the value is not a key.
    bool push(std::string_view key);
    // The oldest key, or "" when none waits; each call is one poll.
    std::string take();
    // The number of take() calls so far.
    std::uint64_t polls();
    // Whether a key waits to be taken.
    bool waiting();
    // Told of each key that push() adds (see media::setKeyObserver).
    void setObserver(Observer observer);

private:
    std::mutex mutex_;
    std::deque<std::string> keys_;
    std::uint64_t polls_ = 0;
    Observer observer_;
};

}  // namespace media
