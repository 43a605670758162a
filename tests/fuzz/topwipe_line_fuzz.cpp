// Any bytes as a line typed at topwipe's question. The item read from it is
// never longer than the line, and a line refused as one item is refused the
// same way with blanks in front.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "resettool/answer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto item = topwipe::firstItem(line);
    if (item && item->size() > line.size()) std::abort();
    const auto indented = topwipe::firstItem("  \t" + std::string(line));
    if (item.has_value() != indented.has_value() || (item && *item != *indented)) std::abort();
    return 0;
}
