// What topwipe's tests share: the program under test and a high-score file
// from an earlier run (not the reset one) for it to replace.
#pragma once

#include <string>

namespace topwipe_test {

using namespace std::string_literals;

inline const std::string Topwipe = TOPWIPE_PATH;
inline const std::string OldFile = "\xFD\x00\x00\x68\xA9\x0A\x00\xD2\x04\x05\x00\x8B\x00\x1E\x00\x0A\x00"s;

}  // namespace topwipe_test
