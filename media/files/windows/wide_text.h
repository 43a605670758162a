// UTF-8, the programs' own encoding of names, and UTF-16, the Windows API's.
#pragma once

#include <string>
#include <string_view>

namespace media {

std::wstring wideText(std::string_view utf8);
std::string utf8Text(std::wstring_view wide);

}  // namespace media
