// The desktop's live run (--live): the recording's lines go to the board as
// they are written, and what the board says of the run comes back as
// messages for the window's overlay line, taken on the window's thread.
// Nothing here ever waits on the network.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "media/live/live_sender.h"
#include "media/sdl/command_line.h"

namespace media::sdl {

class LiveRun {
public:
    explicit LiveRun(const DesktopOptions& options);

    // More of the recording (quick: it is handed to the sender's thread).
    void add(std::string_view text) { sender_.add(text); }
    // The player stops going live.
    void stop() { sender_.stop(); }
    // The messages for the overlay line since the last call.
    std::vector<std::string> takeMessages();
    // At the run's end: a moment for the last lines to go.
    void finish() { sender_.waitUntilDone(live::LiveSender::FinalWait); }

private:
    void told(const live::LiveNews& news);

    std::mutex mutex_;
    std::vector<std::string> messages_;
    // Last, so that its thread ends before the messages go.
    live::LiveSender sender_;
};

}  // namespace media::sdl
