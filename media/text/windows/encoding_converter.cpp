#include "media/text/encoding_converter.h"

#include <windows.h>

#include <cstddef>

namespace media {

namespace {

constexpr UINT CodePage437 = 437;

UINT codePage(Encoding encoding) { return encoding == Encoding::Cp437 ? CodePage437 : CP_UTF8; }

// Converts one character (one byte of code page 437, or one UTF-8
// sequence) to `to`; false when it is malformed or `to` lacks it.
bool convertCharacter(std::string_view character, UINT from, UINT to, std::string& out) {
    wchar_t wide[2];
    const int units = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, character.data(),
                                          static_cast<int>(character.size()), wide, 2);
    if (units <= 0) return false;
    char bytes[8];
    BOOL usedDefault = FALSE;
    // The UTF-8 code page takes neither flag nor default character.
    const bool toUtf8 = to == CP_UTF8;
    const int length = WideCharToMultiByte(to, toUtf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide, units, bytes, sizeof bytes,
                                           nullptr, toUtf8 ? nullptr : &usedDefault);
    if (length <= 0 || usedDefault) return false;
    out.append(bytes, static_cast<std::size_t>(length));
    return true;
}

}  // namespace

struct EncodingConverter::State {
    UINT to;
    UINT from;
};

EncodingConverter::EncodingConverter(Encoding to, Encoding from) : state_(new State{codePage(to), codePage(from)}) {}

EncodingConverter::~EncodingConverter() = default;

bool EncodingConverter::valid() const { return IsValidCodePage(CodePage437) != 0; }

bool EncodingConverter::convert(std::string_view& in, std::string& out) {
    while (!in.empty()) {
        const std::size_t length =
            state_->from == CP_UTF8 ? utf8SequenceLength(static_cast<unsigned char>(in[0])) : std::size_t{1};
        if (length > in.size() || !convertCharacter(in.substr(0, length), state_->from, state_->to, out)) return false;
        in.remove_prefix(length);
    }
    return true;
}

}  // namespace media
