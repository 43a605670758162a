/*
 * Both waits poll pollKey in a tight loop, with no delay or timeout.
 */
#include "screens/key_waits.h"

#include "media/media.h"

namespace screens {

std::string waitForKey() {
    for (;;) {
        std::string key = media::pollKey();
        // An empty string means no key yet.
        if (!key.empty()) return key;
    }
}

void waitForEnter() {
    while (media::pollKey() != "\r") {
    }
}

}  // namespace screens
