/*
 * Converts between code page 437 and UTF-8 with a fresh EncodingConverter per call. When the
 * system cannot convert, the text is returned unchanged, or nothing in the single-character case.
 */
#include "media/text/cp437.h"

#include <algorithm>
#include <cstddef>

#include "media/text/encoding_converter.h"

namespace media {

std::string cp437ToUtf8(std::string_view text) {
    EncodingConverter converter(Encoding::Utf8, Encoding::Cp437);
    std::string out;
    if (!converter.valid()) return std::string(text);
    // convert stops at the first unmappable byte and leaves text there; that byte becomes '?', and
    // conversion resumes after it until everything converts or text runs out.
    while (!converter.convert(text, out) && !text.empty()) {
        out += '?';
        text.remove_prefix(1);
    }
    return out;
}

std::optional<char> utf8CharToCp437(std::string_view character) {
    EncodingConverter converter(Encoding::Cp437, Encoding::Utf8);
    std::string out;
    if (!converter.valid() || character.empty()) return std::nullopt;
    // A size other than 1 means the input held several characters, so it is rejected.
    if (!converter.convert(character, out) || out.size() != 1) return std::nullopt;
    return out[0];
}

std::string utf8ToCp437(std::string_view text) {
    EncodingConverter converter(Encoding::Cp437, Encoding::Utf8);
    std::string out;
    if (!converter.valid()) return std::string(text);
    while (!converter.convert(text, out) && !text.empty()) {
        // Skip one whole UTF-8 character when the bytes form one, else one byte.
        const auto lead = static_cast<unsigned char>(text[0]);
        std::size_t length = utf8SequenceLength(lead);
        // A sequence cut off by the end of the text counts as a single byte.
        if (length > text.size()) length = 1;
        if (length == 1 && lead >= 0x80) {
            out += text[0];  // a malformed byte: keep it
        } else {
            out += '?';
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string typedTextToCp437(std::string_view utf8) {
    std::string out;
    while (!utf8.empty()) {
        std::size_t length = std::min(utf8SequenceLength(static_cast<unsigned char>(utf8[0])), utf8.size());
        const auto byte = utf8CharToCp437(utf8.substr(0, length));
        // Skipping only the lead byte lets the following bytes be tried as characters of their
        // own.
        if (!byte) length = 1;  // malformed or missing: drop it and resynchronise
        const auto code = static_cast<unsigned char>(byte.value_or('\0'));
        // Bytes 0x00..0x1F and 0x7F are control codes, so they are dropped even when they convert.
        if (byte && code >= 0x20 && code != 0x7F) out += *byte;
        utf8.remove_prefix(length);
    }
    return out;
}

}  // namespace media
