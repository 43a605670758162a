// The screens' two ways of waiting at the keyboard.
#pragma once

#include <string>

namespace screens {

// Polls until a key comes and returns it.
std::string waitForKey();

// Polls until Enter comes; every other key is taken and dropped.
void waitForEnter();

}  // namespace screens
