// The headless runner under test, as the build names it.
#pragma once

#include <string>

namespace testing_support {

inline const std::string Orsim = ORSIM_PATH;

}  // namespace testing_support
