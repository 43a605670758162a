// The backend side of the keyboard buffer.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace media {

// Puts a key value (one character, or "\0" + scan code) the player typed at
// the end of the keyboard buffer. Returns false, dropping the key, when the
// buffer already holds 15 keys or the player's keys are ignored. Safe to
// call from any thread.
bool pushKey(std::string_view key);

// Puts a key of a key script or a recording into the buffer; the same as
// pushKey, but never ignored.
bool pushScriptedKey(std::string_view key);

// While a recording replays, the player's keys must not reach the game.
void ignorePlayerKeys(bool ignore);
bool playerKeysIgnored();

// Told of every key that enters the buffer, with the number of the first
// pollKey that can see it (polls count from 1). Called on the pushing
// thread while the buffer is locked, so it must be quick; nullptr removes it.
using KeyObserver = std::function<void(std::uint64_t poll, std::string_view key)>;
void setKeyObserver(KeyObserver observer);

// Told of every rest of a key wait once it ends (the program waited for a
// key without polling; see RealTimePlatform::resting), with the number of the
// poll it came before and its real length in seconds; nullptr removes it.
using RestObserver = std::function<void(std::uint64_t poll, double seconds)>;
void setRestObserver(RestObserver observer);
// A rest of `seconds` has ended before the next poll.
void noteRest(double seconds);

// The number of pollKey calls so far in the run.
std::uint64_t keyPollsMade();

// Whether a key waits in the buffer for the next pollKey.
bool keysWaiting();

}  // namespace media
