// The desktop backend's entry: opens the window and the audio device, runs
// `program` and returns the program's exit status.
#pragma once

namespace media {

int runDesktop(void (*program)());

}  // namespace media
