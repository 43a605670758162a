// The keyboard buffer: keys typed and not yet read, oldest first. Filled by
// the backend from any thread, emptied by the program one key per poll.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace media {

class KeyBuffer {
public:
    static constexpr std::size_t Capacity = 15;

    // Adds a key value of one or two characters; false (the key is dropped)
    // when the buffer is full or the value is not a key.
    bool push(std::string_view key);
    // The oldest key, or "" when none waits.
    std::string take();

private:
    std::mutex mutex_;
    std::deque<std::string> keys_;
};

}  // namespace media
