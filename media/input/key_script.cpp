/*
 * Turns key script text into KeyEvents, and converts between KEY words and the one- or two-byte
 * key values that pollKey returns. parseKeyScript cuts the text into lines and uses splitWords to
 * drop comments and blank lines. It then checks the trigger word and its moment, and hands the
 * third word to keyValue, adding the line number to any KeyScriptError it throws. keyName goes the
 * other way: a table name first, then char:, then code:. A value of one or two bytes written out
 * by keyName is read back by keyValue as the same bytes.
 */
#include "media/input/key_script.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "media/text/cp437.h"

namespace media {

namespace {

// An entry of NamedKeys, which keyValue and keyName both search in order. The table's values are
// sv literals so that an extended key's leading zero byte counts in the length; a string_view made
// from a plain literal would stop at that byte.
struct NamedKey {
    std::string_view name;
    std::string_view value;
};

using namespace std::string_view_literals;

// Extended keys are code 0 followed by the scan code.
constexpr NamedKey NamedKeys[] = {
    {"left", "\0\x4B"sv},  {"right", "\0\x4D"sv}, {"up", "\0\x48"sv}, {"down", "\0\x50"sv},
    {"space", "\x20"sv},   {"esc", "\x1B"sv},     {"enter", "\x0D"sv},
};

// Accepts only when the whole text is a decimal number from 0 to 255: "", "+1", "256" and "12a"
// all give nothing.
std::optional<unsigned> parseCode(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value > 255) return std::nullopt;
    return value;
}

// A decimal number of seconds such as "12", "0.5" or "1e2", the whole of
// `text`. (Not every C++ library reads floating point with from_chars.)
std::optional<double> parseSeconds(std::string_view text) {
    // The filter rejects spaces, "inf" and "nan" before strtod sees them. strtod would skip
    // leading whitespace and accept those words. The copy gives strtod a terminated string.
    // "1.2.3" fails the end check, and "1e999" gets through as infinity for the caller to reject.
    if (text.empty() || text.find_first_not_of("0123456789.eE+-") != std::string_view::npos) return std::nullopt;
    const std::string copy(text);
    char* end = nullptr;
    const double value = std::strtod(copy.c_str(), &end);
    if (end != copy.c_str() + copy.size()) return std::nullopt;
    return value;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // A '#' ends the line only at the start of a word, so "poll 3 space # note" gives three
        // words while "char:#" stays a key.
        if (i == line.size() || line[i] == '#') break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string lineError(int line, const std::string& message) {
    return "line " + std::to_string(line) + ": " + message;
}

}  // namespace

// Example: "code:0,75" gives bytes 0 and 75, the same value as "left". "code:1," and "code:1,2,3"
// throw, because the text after the comma must be one whole code.
std::string keyValue(std::string_view name) {
    for (const NamedKey& key : NamedKeys) {
        if (key.name == name) return std::string(key.value);
    }
    if (name.starts_with("char:")) {
        const std::string_view character = name.substr(5);
        if (const auto byte = utf8CharToCp437(character)) return std::string(1, *byte);
        throw KeyScriptError("char: needs exactly one character of code page 437, got \"" +
                             std::string(character) + "\"");
    }
    if (name.starts_with("code:")) {
        const std::string_view codes = name.substr(5);
        const std::size_t comma = codes.find(',');
        const auto first = parseCode(codes.substr(0, comma));
        const auto second =
            comma == std::string_view::npos ? std::optional<unsigned>{} : parseCode(codes.substr(comma + 1));
        if (first && (comma == std::string_view::npos || second)) {
            std::string value(1, static_cast<char>(*first));
            if (second) value += static_cast<char>(*second);
            return value;
        }
        throw KeyScriptError("code: needs one or two codes 0..255 (code:A or code:A,B), got \"" +
                             std::string(codes) + "\"");
    }
    throw KeyScriptError("unknown key \"" + std::string(name) +
                         "\" (left, right, up, down, space, esc, enter, char:X, code:A, code:A,B)");
}

// Example: "\0\x4B" gives "left", "a" gives "char:a", "\x01" gives "code:1", and "\0\x3B" gives
// "code:0,59".
std::string keyName(std::string_view value) {
    for (const NamedKey& key : NamedKeys) {
        if (key.value == value) return std::string(key.name);
    }
    if (value.size() == 1) {
        const auto byte = static_cast<unsigned char>(value[0]);
        // Printable characters by themselves, so that a recording reads
        // well; control codes and anything that would not read back the
        // same by number.
        const std::string character = cp437ToUtf8(value);
        // Only bytes above space, other than 0x7F, whose character converts back to the same byte,
        // are written as char:. Space is already named by the table.
        if (byte > ' ' && byte != 0x7F && utf8CharToCp437(character) == value[0]) return "char:" + character;
        return "code:" + std::to_string(byte);
    }
    std::string name = "code:";
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (i > 0) name += ',';
        name += std::to_string(static_cast<unsigned char>(value[i]));
    }
    return name;
}

// Line numbers count every line from 1, blank and comment lines included. A last line without a
// newline is still read, and a trailing newline adds no empty line.
std::vector<KeyEvent> parseKeyScript(std::string_view script) {
    std::vector<KeyEvent> events;
    int lineNumber = 0;
    while (!script.empty()) {
        const std::size_t newline = script.find('\n');
        std::string_view line = script.substr(0, newline);
        script.remove_prefix(newline == std::string_view::npos ? script.size() : newline + 1);
        ++lineNumber;
        // Lets files with CRLF line ends parse like LF ones.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        const std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) continue;
        // "poll 3" and "poll 3 space extra" both fail here.
        if (words.size() != 3) {
            throw KeyScriptError(lineError(lineNumber, "expected \"poll N KEY\" or \"at SECONDS KEY\""));
        }
        KeyEvent event;
        event.line = lineNumber;
        const std::string_view moment = words[1];
        if (words[0] == "poll") {
            event.trigger = KeyEvent::Trigger::Poll;
            const auto [end, error] = std::from_chars(moment.data(), moment.data() + moment.size(), event.poll);
            // from_chars rejects "-1" and values too large for 64 bits. Poll 0 is refused because
            // polls count from 1.
            if (error != std::errc{} || end != moment.data() + moment.size() || event.poll == 0) {
                throw KeyScriptError(lineError(lineNumber, "poll needs a whole number from 1, got \"" +
                                                               std::string(moment) + "\""));
            }
        } else if (words[0] == "at") {
            event.trigger = KeyEvent::Trigger::Time;
            const std::optional<double> seconds = parseSeconds(moment);
            if (seconds) event.time = *seconds;
            // Negative, infinite (such as "1e999") and unparsed moments all get the same message.
            if (!seconds || !std::isfinite(event.time) || event.time < 0) {
                throw KeyScriptError(lineError(lineNumber, "at needs a number of seconds from 0, got \"" +
                                                               std::string(moment) + "\""));
            }
        } else {
            throw KeyScriptError(lineError(lineNumber, "unknown event \"" + std::string(words[0]) +
                                                           "\" (poll or at)"));
        }
        try {
            event.key = keyValue(words[2]);
        } catch (const KeyScriptError& error) {
            throw KeyScriptError(lineError(lineNumber, error.what()));
        }
        events.push_back(std::move(event));
    }
    return events;
}

}  // namespace media
