// The Windows build has no HTTP client: it cannot go live, and says so when
// asked (--live is refused before a run begins).
#include "media/live/live_sender.h"

namespace media::live {

struct LiveSender::Impl {};

std::string_view liveUnavailable() { return "this build cannot go live"; }

std::string boardAddressFault(const std::string&) { return std::string(liveUnavailable()); }

std::string nameFault(const std::string&) { return std::string(liveUnavailable()); }

LiveSender::LiveSender(LiveTarget, PollsSource, Listener) {}

LiveSender::~LiveSender() = default;

void LiveSender::add(std::string_view) {}

void LiveSender::stop() {}

bool LiveSender::waitUntilDone(std::chrono::milliseconds) { return true; }

}  // namespace media::live
