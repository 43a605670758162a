/*
 * Holds the one keyboard buffer the program polls. The player's keys arrive through pushKey, and
 * scripts and replays feed keys through pushScriptedKey; a switch can shut out the player's keys
 * alone. take counts every poll. The key and rest observers are given the number of the poll that
 * will first see the key or rest, which is the number a recording stores.
 */
#include <atomic>
#include <cstdint>
#include <mutex>

#include "media/input/input.h"
#include "media/input/key_buffer.h"
#include "media/media.h"
#include "media/platform.h"
#include "media/time/clock.h"
#include "media/time/pacing_costs.h"

namespace media {

// Empty keys, keys over two bytes and keys beyond a full buffer are refused and not reported to
// the observer.
bool KeyBuffer::push(std::string_view key) {
    if (key.empty() || key.size() > 2) return false;
    std::lock_guard lock(mutex_);
    if (keys_.size() >= Capacity) return false;
    keys_.emplace_back(key);
    // A key that enters now is first seen by the next poll.
    if (observer_) observer_(polls_ + 1, key);
    return true;
}

std::string KeyBuffer::take() {
    std::lock_guard lock(mutex_);
    // Counted even when the buffer is empty, so that poll numbers match the calls to pollKey.
    ++polls_;
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
}

bool KeyBuffer::waiting() {
    std::lock_guard lock(mutex_);
    return !keys_.empty();
}

std::uint64_t KeyBuffer::polls() {
    std::lock_guard lock(mutex_);
    return polls_;
}

void KeyBuffer::setObserver(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

namespace {

KeyBuffer keyboard;
std::atomic<bool> ignoringPlayerKeys{false};
std::mutex restMutex;
RestObserver restObserver;

}  // namespace

// While player keys are ignored, they are refused and never reach the observer; scripted keys
// still enter.
bool pushKey(std::string_view key) { return !ignoringPlayerKeys && keyboard.push(key); }

bool pushScriptedKey(std::string_view key) { return keyboard.push(key); }

void ignorePlayerKeys(bool ignore) { ignoringPlayerKeys = ignore; }

bool playerKeysIgnored() { return ignoringPlayerKeys; }

void setKeyObserver(KeyObserver observer) { keyboard.setObserver(std::move(observer)); }

void setRestObserver(RestObserver observer) {
    std::lock_guard lock(restMutex);
    restObserver = std::move(observer);
}

void noteRest(double seconds) {
    std::lock_guard lock(restMutex);
    // Like push, the rest belongs to the poll that comes next.
    if (restObserver) restObserver(keyboard.polls() + 1, seconds);
}

std::uint64_t keyPollsMade() { return keyboard.polls(); }

bool keysWaiting() { return keyboard.waiting(); }

std::string pollKey() {
    // The platform hears of poll n before take counts it, so keys it pushes then are seen by this
    // same poll.
    platform().beforePoll(keyboard.polls() + 1);
    std::string key = keyboard.take();
    clock::charge(costs::Call);
    return key;
}

}  // namespace media
