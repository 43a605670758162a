// The desktop backend's entry: reads the command line, opens the window and
// the audio device, runs `program` and returns the program's exit status
// (2 for a bad command line).
#pragma once

namespace media {

int runDesktop(void (*program)(), int argc, const char* const* argv);

}  // namespace media
