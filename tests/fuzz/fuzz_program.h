// Runs code under test as the program, as the game runs it: on its own
// program thread, with a platform that plays the sound queue on virtual time
// whenever the program waits for it. A fatal stop ends the run normally.
#pragma once

#include <functional>

#include "media/platform.h"

namespace fuzz {

media::ProgramEnd runAsProgram(const std::function<void()>& body);

}  // namespace fuzz
