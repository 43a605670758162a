#include "media/sdl/live_run.h"

#include <SDL.h>

#include <cstdio>
#include <utility>

#include "media/input/input.h"

namespace media::sdl {

LiveRun::LiveRun(const DesktopOptions& options)
    : sender_({options.liveBoard, options.liveName, options.liveSubmit}, [] { return keyPollsMade(); },
              [this](const live::LiveNews& news) { told(news); }) {}

std::vector<std::string> LiveRun::takeMessages() {
    std::lock_guard lock(mutex_);
    return std::exchange(messages_, {});
}

// On the sender's thread: the message waits for the window, which an empty
// event wakes; the end of the run comes when the window may be gone, so it
// is printed as well.
void LiveRun::told(const live::LiveNews& news) {
    std::string message;
    switch (news.kind) {
    case live::LiveNews::Kind::Started:
        message = "Live on " + news.host + ": watch at " + news.watchAddress;
        std::printf("oranger: live run %llu: watch at %s\n", static_cast<unsigned long long>(news.id),
                    news.watchAddress.c_str());
        break;
    case live::LiveNews::Kind::Stopped:
        message = "The live stream stopped: " + news.text + ".";
        std::fprintf(stderr, "oranger: the live stream stopped: %s\n", news.text.c_str());
        break;
    case live::LiveNews::Kind::Ended:
        message = "The live run ended: " + news.text + ".";
        std::printf("oranger: live run ended: %s\n", news.text.c_str());
        break;
    }
    std::fflush(nullptr);
    {
        std::lock_guard lock(mutex_);
        messages_.push_back(std::move(message));
    }
    if (SDL_WasInit(SDL_INIT_EVENTS) != 0) {
        SDL_Event wake{};
        wake.type = SDL_USEREVENT;
        SDL_PushEvent(&wake);
    }
}

}  // namespace media::sdl
