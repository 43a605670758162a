// The backend side of the keyboard buffer.
#pragma once

#include <string_view>

namespace media {

// Puts a key value (one character, or "\0" + scan code) at the end of the
// keyboard buffer. Returns false, dropping the key, when the buffer already
// holds 15 keys. Safe to call from any thread.
bool pushKey(std::string_view key);

}  // namespace media
