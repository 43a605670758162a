/*
 * Wraps one iconv descriptor per object. convert feeds iconv through a 256-byte output buffer,
 * appending each filled chunk and moving the input view past what was consumed.
 */
#include "media/text/encoding_converter.h"

#include <iconv.h>

#include <cerrno>
#include <cstddef>

namespace media {

namespace {

const char* iconvName(Encoding encoding) { return encoding == Encoding::Cp437 ? "CP437" : "UTF-8"; }

}  // namespace

// One iconv conversion descriptor, opened and closed with the object.
struct EncodingConverter::State {
    iconv_t handle;
};

EncodingConverter::EncodingConverter(Encoding to, Encoding from)
    : state_(new State{iconv_open(iconvName(to), iconvName(from))}) {}

EncodingConverter::~EncodingConverter() {
    if (valid()) iconv_close(state_->handle);
}

// iconv_open returns (iconv_t)-1 on failure, which is why the destructor closes only a valid
// handle.
bool EncodingConverter::valid() const { return state_->handle != reinterpret_cast<iconv_t>(-1); }

bool EncodingConverter::convert(std::string_view& in, std::string& out) {
    char buffer[256];
    for (;;) {
        char* src = const_cast<char*>(in.data());
        std::size_t srcLeft = in.size();
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        const std::size_t result = iconv(state_->handle, &src, &srcLeft, &dst, &dstLeft);
        // errno is saved here because the append below may allocate and change it.
        const int error = errno;
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        in.remove_prefix(in.size() - srcLeft);
        if (result != static_cast<std::size_t>(-1)) return true;
        // E2BIG only means the buffer filled, so the loop goes round for the rest; any other error
        // leaves in at the offending bytes.
        if (error != E2BIG) return false;
    }
}

}  // namespace media
