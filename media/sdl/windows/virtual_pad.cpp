// Windows has no virtual pad for the window's tests (they run on Linux): the
// pipe that drives it is a Linux one, so ORANGER_VIRTUAL_PAD is not read.
#include "media/sdl/virtual_pad.h"

namespace media::sdl {

std::unique_ptr<VirtualPadScript> VirtualPadScript::fromEnvironment() { return nullptr; }

VirtualPadScript::VirtualPadScript(std::string path) : path_(std::move(path)) {}

VirtualPadScript::~VirtualPadScript() = default;

}  // namespace media::sdl
