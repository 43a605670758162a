/*
 * Runs a LivePlan on a thread of its own and turns its requests into HTTP calls to the board. The
 * thread holds the mutex while it reads the polls and consults the plan. It releases the mutex for
 * every network call and for the listener, and otherwise sleeps on wake until new text, a stop or
 * the next due time. add() and stop() only change the plan under the lock and notify. Shutdown has
 * two steps: ~LiveSender waits for the plan unless waitUntilDone() already did, then ~Impl sets
 * abandoned, cancels the exchange and joins the thread.
 */
#include "media/live/live_sender.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "media/live/http_exchange.h"
#include "media/live/live_plan.h"
#include "media/text/player_name.h"

namespace media::live {

namespace {

using json = nlohmann::json;

// The batch with the end line waits for the board to replay the run.
constexpr std::chrono::seconds BatchTimeout{20};
// Given to the batch whose body holds the end line; every other request uses BatchTimeout.
constexpr std::chrono::seconds EndTimeout{120};
// The thread looks at the polls at least this often.
constexpr auto PollsLook = BatchInterval;

// Parses without exceptions; an invalid body, or one that is not an object, becomes an empty
// object, so later lookups find nothing.
json parsed(const std::string& body) {
    json value = json::parse(body, nullptr, false);
    return value.is_object() ? value : json::object();
}

// Empty when the key is missing or its value is not a string.
std::string text(const json& object, const char* key) {
    const auto field = object.find(key);
    return field != object.end() && field->is_string() ? field->get<std::string>() : std::string();
}

// What the answer to the end line says of the run's place on the board.
std::string ranking(const json& answer, bool submit) {
    // An entry object with a rank gives the full line, with absent fields as 0 or an empty name,
    // e.g. "rank 3 on the board of 41 lives: Ann, 1200 points, level 4 (entry 77)".
    const auto entry = answer.find("entry");
    if (entry != answer.end() && entry->is_object() && entry->contains("rank")) {
        const json& e = *entry;
        return "rank " + e["rank"].dump() + " on the board of " + e.value("lives", json(0)).dump() + " lives: " +
               e.value("name", std::string()) + ", " + e.value("score", json(0)).dump() + " points, level " +
               e.value("level", json(0)).dump() + " (entry " + e.value("id", json(0)).dump() + ")";
    }
    if (entry != answer.end() && entry->is_number()) return "on the board as entry " + entry->dump();
    if (const std::string why = text(answer, "unranked"); !why.empty()) return "not ranked: " + why;
    // With no entry and no unranked reason, the wording depends only on whether the run was
    // submitted.
    return submit ? "not ranked" : "kept off the board, as asked";
}

LiveNews news(LiveNews::Kind kind, std::string text) {
    LiveNews news;
    news.kind = kind;
    news.text = std::move(text);
    return news;
}

}  // namespace

struct LiveSender::Impl {
    // address reads this->target because the parameter of the same name has already been moved
    // from.
    Impl(LiveTarget target, PollsSource polls, Listener listener)
        : target(std::move(target)), address(readBoardAddress(this->target.board)), polls(std::move(polls)),
          listener(std::move(listener)), plan(Clock::now()) {
        // Started in the body, after every member has been constructed.
        thread = std::thread([this] { run(); });
    }

    // abandoned is set under the lock so the thread sees it after any wait; cancel() ends a
    // request in progress at once, so join() does not wait on the network.
    ~Impl() {
        {
            std::lock_guard lock(mutex);
            abandoned = true;
        }
        wake.notify_all();
        http.cancel();
        thread.join();
    }

    const LiveTarget target;
    const BoardAddress address;
    const PollsSource polls;
    const Listener listener;
    HttpExchange http;
    std::mutex mutex;
    std::condition_variable wake;      // news for the thread
    std::condition_variable finished;  // the plan is done
    LivePlan plan;
    bool abandoned = false;
    bool waited = false;  // the owner has given the last lines their time
    std::uint64_t id = 0;
    std::string token;
    std::thread thread;

    void run() {
        std::unique_lock lock(mutex);
        while (!abandoned && !plan.done()) {
            // Read on every pass with the lock held, so the owner's add() and stop() wait while
            // polls() runs.
            plan.setPolls(polls());
            const Clock::time_point now = Clock::now();
            if (const std::optional<LiveRequest> request = plan.next(now)) {
                // The lock is free during the request, so add() and stop() never wait on the
                // network.
                lock.unlock();
                const HttpAnswer answer = http.perform(httpRequest(*request));
                std::optional<LiveNews> news;
                lock.lock();
                // Once ~Impl has begun, the answer is dropped: the plan is not changed and no news
                // is given.
                if (abandoned) break;
                plan.answered(*request, liveAnswer(*request, answer, news), Clock::now());
                if (plan.state() == LivePlan::State::Stopped) news = live::news(LiveNews::Kind::Stopped, plan.stopReason());
                // askedRanking() makes network calls, so it also runs without the lock.
                if (plan.endedUntold()) {
                    lock.unlock();
                    news = live::news(LiveNews::Kind::Ended, askedRanking());
                    lock.lock();
                }
                if (news) {
                    // The listener runs without the lock, so it can call add() or stop() without
                    // deadlocking on the mutex.
                    lock.unlock();
                    listener(*news);
                    lock.lock();
                }
            } else if (!plan.done()) {
                // Polls bring no notification, so the wait is capped at PollsLook to catch a
                // changed count; add() and stop() wake it early.
                wake.wait_until(lock, std::min(plan.wakeAt(), now + PollsLook));
            }
        }
        // Wakes waitUntilDone(), which then checks plan.done() itself.
        finished.notify_all();
    }

    // The run's place on the board, asked of the board when the answer to
    // the end line was lost.
    std::string askedRanking() {
        const std::string runs = address.base + "/api/runs/";
        // Asks the live run for its entry; without a 200 and a numeric entry, the generic wording
        // is used. If the entry is known but cannot be fetched, the news names it alone, e.g. "on
        // the board as entry 77".
        const HttpAnswer run = http.perform({"GET", address.base + "/api/live/" + std::to_string(id), "", "", BatchTimeout});
        const json described = parsed(run.body);
        const auto entry = described.find("entry");
        if (run.status != 200 || entry == described.end() || !entry->is_number()) return ranking(json::object(), target.submit);
        const HttpAnswer ranked = http.perform({"GET", runs + entry->dump(), "", "", BatchTimeout});
        if (ranked.status != 200) return ranking(json{{"entry", *entry}}, target.submit);
        return ranking(json{{"entry", parsed(ranked.body)}}, target.submit);
    }

    HttpRequest httpRequest(const LiveRequest& request) const {
        const std::string run = address.base + "/api/live/" + std::to_string(id);
        switch (request.kind) {
        case LiveRequest::Kind::Start:
            // Start: a POST with the body and no token, adding submit=0 when the run stays off the
            // board.
            return {"POST", address.base + "/api/live?name=" + queryEscaped(target.name) + (target.submit ? "" : "&submit=0"),
                    "", request.body, BatchTimeout};
        case LiveRequest::Kind::Lines:
            // Example: from 40 and polls 1234 give /api/live/9/lines?from=40&polls=1234, sent with
            // the token.
            return {"POST", run + "/lines?from=" + std::to_string(request.from) + "&polls=" + std::to_string(request.polls),
                    token, request.body, request.ends ? EndTimeout : BatchTimeout};
        case LiveRequest::Kind::Stop:
            break;
        }
        // Stop falls out of the switch to a DELETE of the run.
        return {"DELETE", run, token, "", BatchTimeout};
    }

    // Reads the board's answer for the plan; a start taken and a run ended
    // become news for the player.
    LiveAnswer liveAnswer(const LiveRequest& request, const HttpAnswer& http, std::optional<LiveNews>& news) {
        LiveAnswer answer;
        answer.status = http.status;
        answer.retryAfter = http.retryAfter;
        // With no answer there is nothing to parse; status 0 passes on as it is.
        if (http.status == 0) return answer;
        const json body = parsed(http.body);
        // Only a non-negative integer is taken; anything else leaves lines unset, and the plan
        // then counts the lines sent.
        if (const auto lines = body.find("lines"); lines != body.end() && lines->is_number_unsigned()) {
            answer.lines = lines->get<std::uint64_t>();
        }
        answer.error = text(body, "error");
        answer.ended = text(body, "ended");
        const bool taken = http.status >= 200 && http.status < 300;
        if (taken && request.kind == LiveRequest::Kind::Start) {
            // A missing id gives 0 and a missing token an empty string; both are used by every
            // later request of the run.
            id = body.value("id", std::uint64_t{0});
            token = text(body, "token");
            news = live::news(LiveNews::Kind::Started, "");
            news->id = id;
            news->host = address.host;
            news->watchAddress = address.base + "/play/?live=" + std::to_string(id);
        } else if (taken && request.ends) {
            news = live::news(LiveNews::Kind::Ended, ranking(body, target.submit));
        }
        return answer;
    }
};

// Empty: this build can go live.
std::string_view liveUnavailable() { return {}; }

std::string boardAddressFault(const std::string& url) { return readBoardAddress(url).fault; }

std::string nameFault(const std::string& name) { return checkName(name).fault; }

LiveSender::LiveSender(LiveTarget target, PollsSource polls, Listener listener)
    : impl_(std::make_unique<Impl>(std::move(target), std::move(polls), std::move(listener))) {}

// waited is read under the lock because waitUntilDone() sets it; without an earlier wait, the last
// lines get FinalWait before impl_'s destruction cancels the rest.
LiveSender::~LiveSender() {
    bool waited = false;
    {
        std::lock_guard lock(impl_->mutex);
        waited = impl_->waited;
    }
    if (!waited) waitUntilDone(FinalWait);
}

void LiveSender::add(std::string_view text) {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->plan.add(text);
    }
    // The notify comes after the lock is released, so the woken thread can take the mutex at once.
    impl_->wake.notify_all();
}

void LiveSender::stop() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->plan.stopWanted();
    }
    impl_->wake.notify_all();
}

bool LiveSender::waitUntilDone(std::chrono::milliseconds limit) {
    std::unique_lock lock(impl_->mutex);
    // Set even when the wait times out, so the destructor does not wait again.
    impl_->waited = true;
    return impl_->finished.wait_for(lock, limit, [this] { return impl_->plan.done(); });
}

}  // namespace media::live
