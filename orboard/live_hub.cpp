#include "orboard/live_hub.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "orboard/json_answer.h"
#include "orboard/live_lines.h"

namespace orboard {

namespace {

// Spectators are sent a run's news at most this often: each send to
// thousands of them costs the server, and they follow a second behind.
constexpr auto PublishEvery = std::chrono::milliseconds(400);

// The lines of one event at most, so that a spectator who reconnects
// resumes near where it was cut off.
constexpr std::size_t LargestEvent = 8 * 1024;

// Events of `text` (whole lines, after line `first`): "id" is the count of
// lines sent once the event is taken.
std::string linesEvents(std::string_view text, std::uint64_t first, std::uint64_t polls) {
    std::string events;
    do {
        nlohmann::json lines = nlohmann::json::array();
        std::size_t size = 0;
        while (!text.empty() && (lines.empty() || size < LargestEvent)) {
            const std::size_t end = text.find('\n');
            lines.push_back(std::string(text.substr(0, end)));
            size += end + 1;
            text.remove_prefix(end + 1);
            ++first;
        }
        events += "id: " + std::to_string(first) + "\ndata: " +
                  nlohmann::json{{"polls", polls}, {"lines", std::move(lines)}}.dump() + "\n\n";
    } while (!text.empty());
    return events;
}

std::string endEvent(const LiveRun& run) {
    return "event: end\ndata: " +
           nlohmann::json{{"reason", run.ended.value_or("")},
                          {"entry", run.entry ? nlohmann::json(*run.entry) : nlohmann::json()}}
               .dump() +
           "\n\n";
}

std::uint64_t lineCount(std::string_view text) { return static_cast<std::uint64_t>(std::count(text.begin(), text.end(), '\n')); }

}  // namespace

std::shared_ptr<LiveHub::Watched> LiveHub::watched(std::int64_t id) {
    const std::lock_guard lock(mutex_);
    const auto found = runs_.find(id);
    return found == runs_.end() ? nullptr : found->second;
}

std::shared_ptr<LiveHub::Watched> LiveHub::join(std::int64_t id) {
    const std::lock_guard lock(mutex_);
    std::shared_ptr<Watched>& run = runs_[id];
    if (!run) run = std::make_shared<Watched>();
    ++run->joining;
    return run;
}

void LiveHub::joined(Watched& run) {
    const std::lock_guard lock(mutex_);
    --run.joining;
}

void LiveHub::update(std::int64_t id, Watched& run, const LiveRun& now) {
    if (run.ended) return;
    if (now.lines > run.lines) {
        const std::string text = store_.liveText(id, run.lines);
        run.text += text;
        run.lines += lineCount(text);
    }
    run.polls = now.polls;
    if (now.ended) run.end = endEvent(now);
    publish(run, Clock::now());
}

void LiveHub::publish(Watched& run, Clock::time_point now) {
    const bool news = run.lines > run.sentLines || run.polls != run.sentPolls;
    if (!news && run.end.empty()) return;
    // The end goes out at once; lines wait for their turn.
    if (run.end.empty() && now - run.sent < PublishEvery) return;
    std::string events;
    if (news) {
        events = linesEvents(std::string_view(run.text).substr(lineStart(run.text, run.sentLines)), run.sentLines, run.polls);
    }
    events += run.end;
    std::erase_if(run.spectators, [&events](const auto& spectator) { return !spectator->send(events); });
    run.sentLines = run.lines;
    run.sentPolls = run.polls;
    run.sent = now;
    if (!run.end.empty()) {
        run.ended = true;
        for (const auto& spectator : run.spectators) spectator->end();
        run.spectators.clear();
    }
}

void LiveHub::flush() {
    const auto now = Clock::now();
    for (const auto& [id, run] : watchedRuns()) {
        const std::lock_guard lock(run->mutex);
        publish(*run, now);
    }
}

HttpResponse LiveHub::watch(std::int64_t id, std::uint64_t from, const std::shared_ptr<HttpStream>& stream) {
    const std::shared_ptr<Watched> run = join(id);
    struct Joined {
        LiveHub& hub;
        Watched& run;
        ~Joined() { hub.joined(run); }
    } joined{*this, *run};
    const std::lock_guard lock(run->mutex);
    // Read under the run's lock, so that the spectator joins where the
    // others stand. (A run that is not there is let go at the next ping.)
    const std::optional<LiveRun> now = store_.liveRun(id);
    if (!now) return refusal(404, "No such live run.");
    update(id, *run, *now);
    HttpResponse answer;
    answer.contentType = "text/event-stream";
    answer.headers = {{"Cache-Control", "no-store"}};
    answer.streams = true;
    // A new spectator takes what the others have had; what waits for its
    // turn comes to all of them at once.
    const std::uint64_t start = std::min(from, run->sentLines);
    const std::string_view unsent = std::string_view(run->text).substr(lineStart(run->text, run->sentLines));
    const std::string_view lines = std::string_view(run->text).substr(lineStart(run->text, start));
    if (start < run->sentLines) answer.body = linesEvents(lines.substr(0, lines.size() - unsent.size()), start, run->sentPolls);
    if (run->ended) {
        // The whole run in one answer: nothing is left to stream.
        answer.body += run->end;
        answer.streams = false;
    } else {
        run->spectators.push_back(stream);
    }
    return answer;
}

void LiveHub::refresh(std::int64_t id) {
    const std::shared_ptr<Watched> run = watched(id);
    if (!run) return;
    const std::lock_guard lock(run->mutex);
    if (run->ended) return;
    if (const std::optional<LiveRun> now = store_.liveRun(id)) update(id, *run, *now);
}

void LiveHub::refreshAll() {
    std::vector<std::int64_t> ids;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, run] : runs_) ids.push_back(id);
    }
    for (const std::int64_t id : ids) refresh(id);
}

std::vector<std::pair<std::int64_t, std::shared_ptr<LiveHub::Watched>>> LiveHub::watchedRuns() {
    const std::lock_guard lock(mutex_);
    return {runs_.begin(), runs_.end()};
}

void LiveHub::ping() {
    for (const auto& [id, run] : watchedRuns()) {
        const std::lock_guard lock(run->mutex);
        std::erase_if(run->spectators, [](const auto& spectator) { return !spectator->send(":\n\n"); });
    }
    // A run nobody watches any more is forgotten.
    const std::lock_guard lock(mutex_);
    std::erase_if(runs_, [](const auto& entry) {
        const std::lock_guard runLock(entry.second->mutex);
        return entry.second->spectators.empty() && entry.second->joining == 0;
    });
}

std::vector<std::pair<std::int64_t, int>> LiveHub::counts() {
    std::vector<std::pair<std::int64_t, int>> counts;
    const std::lock_guard lock(mutex_);
    for (const auto& [id, run] : runs_) {
        const std::lock_guard runLock(run->mutex);
        if (!run->ended) counts.emplace_back(id, static_cast<int>(run->spectators.size()));
    }
    return counts;
}

}  // namespace orboard
