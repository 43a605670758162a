// Placeholder until the desktop backend lands.
#include "media/desktop.h"

namespace media {
int runDesktop(void (*)()) { return 1; }
}  // namespace media
