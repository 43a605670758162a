// Key scripts: which keys enter the keyboard buffer, and when. The runner
// plays them, and recordings of played games are written in this form.
//
//   poll N KEY      KEY enters just before the N-th pollKey of the run (N >= 1)
//   at SECONDS KEY  KEY enters when the virtual clock reaches SECONDS
//
// One event a line; a word starting with '#' begins a comment. KEY is
// left, right, up, down, space, esc, enter, char:X (X one UTF-8 character,
// stored as its code page 437 byte), code:A or code:A,B (character codes).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace media {

struct KeyEvent {
    enum class Trigger : std::uint8_t { Poll, Time };
    Trigger trigger = Trigger::Poll;
    std::uint64_t poll = 0;  // for Trigger::Poll
    double time = 0.0;       // for Trigger::Time, virtual seconds
    std::string key;         // the key value as pollKey returns it
    int line = 0;            // where the script holds it
};

// A script or key name that cannot be read; what() names the line and cause.
class KeyScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The key value of one KEY word; throws KeyScriptError for an unknown name.
std::string keyValue(std::string_view name);

// The KEY word of a key value of one or two characters: the inverse of
// keyValue, with a name where the key has one.
std::string keyName(std::string_view value);

// All events of a script in file order; throws KeyScriptError.
std::vector<KeyEvent> parseKeyScript(std::string_view script);

}  // namespace media
