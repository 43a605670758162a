#include <cstdint>

#include "media/input/input.h"
#include "media/input/key_buffer.h"
#include "media/media.h"
#include "media/platform.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

bool KeyBuffer::push(std::string_view key) {
    if (key.empty() || key.size() > 2) return false;
    std::lock_guard lock(mutex_);
    if (keys_.size() >= Capacity) return false;
    keys_.emplace_back(key);
    return true;
}

std::string KeyBuffer::take() {
    std::lock_guard lock(mutex_);
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

namespace {

KeyBuffer keyboard;
std::uint64_t polls = 0;  // pollKey calls so far in the run

}  // namespace

bool pushKey(std::string_view key) { return keyboard.push(key); }

std::string pollKey() {
    platform().beforePoll(++polls);
    std::string key = keyboard.take();
    clock::charge(costs::Call);
    return key;
}

}  // namespace media
