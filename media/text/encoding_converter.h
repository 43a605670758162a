// Conversion between code page 437 and UTF-8 by the system's own converter:
// iconv on Linux, the Windows API's code pages on Windows.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace media {

enum class Encoding { Cp437, Utf8 };

// The length of the UTF-8 sequence that `lead` starts, 1 for a lone byte.
constexpr std::size_t utf8SequenceLength(unsigned char lead) {
    return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

class EncodingConverter {
public:
    EncodingConverter(Encoding to, Encoding from);
    ~EncodingConverter();
    EncodingConverter(const EncodingConverter&) = delete;
    EncodingConverter& operator=(const EncodingConverter&) = delete;

    // False when the system cannot convert between the two.
    bool valid() const;

    // Converts as much of `in` as it can, appending to `out`; returns false
    // at the first byte sequence that is invalid or has no equivalent,
    // leaving `in` there.
    bool convert(std::string_view& in, std::string& out);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace media
