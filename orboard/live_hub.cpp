#include "orboard/live_hub.h"

#include <nlohmann/json.hpp>

#include <algorithm>

#include "orboard/json_answer.h"

namespace orboard {

namespace {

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

// Where line `line` of `text` starts.
std::size_t lineStart(std::string_view text, std::uint64_t line) {
    std::size_t at = 0;
    for (; line > 0 && at < text.size(); --line) at = text.find('\n', at) + 1;
    return at;
}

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

void LiveHub::update(std::int64_t id, Watched& run) {
    if (run.ended) return;
    const std::optional<LiveRun> now = store_.liveRun(id);
    if (!now) return;
    std::string events;
    if (now->lines > run.lines || now->polls != run.polls) {
        const std::string text = store_.liveText(id, run.lines);
        events = linesEvents(text, run.lines, now->polls);
        run.text += text;
        run.lines += lineCount(text);
        run.polls = now->polls;
    }
    const bool ends = now->ended.has_value();
    if (ends) events += endEvent(*now);
    if (!events.empty()) {
        std::erase_if(run.spectators, [&events](const auto& spectator) { return !spectator->send(events); });
    }
    if (ends) {
        run.ended = true;
        for (const auto& spectator : run.spectators) spectator->end();
        run.spectators.clear();
    }
}

HttpResponse LiveHub::watch(std::int64_t id, std::uint64_t from, const std::shared_ptr<HttpStream>& stream) {
    const std::optional<LiveRun> known = store_.liveRun(id);
    if (!known) return refusal(404, "No such live run.");
    const std::shared_ptr<Watched> run = join(id);
    struct Joined {
        LiveHub& hub;
        Watched& run;
        ~Joined() { hub.joined(run); }
    } joined{*this, *run};
    const std::lock_guard lock(run->mutex);
    update(id, *run);
    HttpResponse answer;
    answer.contentType = "text/event-stream";
    answer.headers = {{"Cache-Control", "no-store"}};
    answer.streams = true;
    const std::uint64_t start = std::min(from, run->lines);
    if (start < run->lines) answer.body = linesEvents(std::string_view(run->text).substr(lineStart(run->text, start)), start, run->polls);
    if (run->ended) {
        // The whole run in one answer: nothing is left to stream.
        answer.body += endEvent(*store_.liveRun(id));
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
    update(id, *run);
}

void LiveHub::refreshAll() {
    std::vector<std::int64_t> ids;
    {
        const std::lock_guard lock(mutex_);
        for (const auto& [id, run] : runs_) ids.push_back(id);
    }
    for (const std::int64_t id : ids) refresh(id);
}

void LiveHub::ping() {
    std::vector<std::pair<std::int64_t, std::shared_ptr<Watched>>> runs;
    {
        const std::lock_guard lock(mutex_);
        runs.assign(runs_.begin(), runs_.end());
    }
    for (const auto& [id, run] : runs) {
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
