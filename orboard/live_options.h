// The settings of a server's live runs.
#pragma once

namespace orboard {

struct LiveOptions {
    // A run from which nothing came for so long ends as "connection lost".
    int timeoutSeconds = 60;
    // How long a run that is not on the board (kept off it, or one that
    // could not be ranked) stays watchable after it ended.
    int keepSeconds = 24 * 60 * 60;
};

}  // namespace orboard
