/*
 * Serves the live-run HTTP API: players start a run, append batches of recording lines under a
 * bearer token and stop it, while anyone may list, describe or stream runs. Run state lives in the
 * store, and appended lines are checked by checkBatch. When a run ends, finish ranks it through
 * the ranking service unless it was kept off the board. A background thread running keep() feeds
 * store news into the hub, ends runs that went quiet, reports this server's spectator counts,
 * pings streams and drops old ended runs.
 */
#include "orboard/live_service.h"

#include <openssl/crypto.h>

#include <cstdio>

#include "media/input/key_recording.h"
#include "media/text/player_name.h"
#include "orboard/digests.h"
#include "orboard/json_answer.h"
#include "orboard/live_lines.h"
#include "orboard/whole_number.h"

namespace orboard {

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// awaitLiveNews waits at most this long, which also paces the keeper loop when nothing comes.
constexpr auto NewsWait = std::chrono::milliseconds(250);
constexpr auto QuietCheckEvery = std::chrono::seconds(1);
constexpr auto CountEvery = std::chrono::seconds(5);
constexpr auto PingEvery = std::chrono::seconds(15);
constexpr auto DropEvery = std::chrono::minutes(1);
// A server's count of spectators shows in the list this long.
constexpr double CountShownSeconds = 15;
// How long the end of a run waits for a worker to rank it.
constexpr auto LongestRankingWait = std::chrono::minutes(2);
// Requests that change a run at the same moment: each tries so often.
constexpr int AppendTries = 3;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

std::optional<std::int64_t> runId(const HttpRequest& req) { return positiveId(req.matches.at(1)); }

// Compares token hashes in time that does not depend on where they differ; a length mismatch
// returns at once.
bool sameHash(const std::string& a, const std::string& b) {
    return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

json liveRunJson(const LiveRun& run, int spectators) {
    return json{{"id", run.id},
                {"name", run.name},
                {"since", run.since},
                {"lines", run.lines},
                {"polls", run.polls},
                {"spectators", spectators},
                {"ended", run.ended ? json(*run.ended) : json()},
                {"entry", run.entry ? json(*run.entry) : json()}};
}

HttpResponse endedAnswer(const LiveRun& run) {
    return jsonAnswer(409, json{{"error", "The live run has ended: " + *run.ended + "."}, {"ended", *run.ended}});
}

}  // namespace

LiveService::LiveService(LiveOptions options, Store& store, Ranking& ranking, RateLimit& rateLimit,
                         std::function<std::string(const HttpRequest&)> clientAddress)
    : options_(options),
      store_(store),
      ranking_(ranking),
      rateLimit_(rateLimit),
      clientAddress_(std::move(clientAddress)),
      hub_(store),
      serverId_(randomHex(8)),
      keeper_([this] { keep(); }) {}

// stopping_ is set under mutex_ so the keeper's wait cannot miss it. lostRunsRanked_ is waited on
// only after the join, when the keeper can no longer add to it.
LiveService::~LiveService() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    keeper_.join();
    for (auto& pending : lostRunsRanked_) pending.wait();
}

void LiveService::routes(HttpServer& http) {
    http.route("POST", "/api/live", [this](const HttpRequest& req) { return start(req); });
    http.route("GET", "/api/live", [this](const HttpRequest& req) { return list(req); });
    http.route("POST", R"(/api/live/(\d+)/lines)", [this](const HttpRequest& req) { return append(req); });
    http.streamRoute("GET", R"(/api/live/(\d+)/lines)",
                     [this](const HttpRequest& req, std::shared_ptr<HttpStream> stream) { return watch(req, stream); });
    http.route("GET", R"(/api/live/(\d+))", [this](const HttpRequest& req) { return describe(req); });
    http.route("DELETE", R"(/api/live/(\d+))", [this](const HttpRequest& req) { return stop(req); });
    // A page on another host sends the player's token in a header, which
    // its browser asks about first.
    http.route("OPTIONS", R"(/api/live(/\d+(/lines)?)?)", [](const HttpRequest&) {
        HttpResponse answer;
        answer.status = 204;
        answer.headers = {{"Access-Control-Allow-Methods", "GET, POST, DELETE"},
                          {"Access-Control-Allow-Headers", "Authorization, Content-Type"},
                          {"Access-Control-Max-Age", "86400"}};
        return answer;
    });
}

// The cutoff is now minus CountShownSeconds, the age past which a server's spectator count no
// longer shows.
std::vector<LiveRun> LiveService::liveNow() { return store_.liveNow(wallSeconds() - CountShownSeconds); }

HttpResponse LiveService::start(const HttpRequest& req) {
    const media::NameCheck name = media::checkName(req.param("name").value_or(""));
    if (!name.fault.empty()) return refusal(422, name.fault + ".");
    if (const auto fault = startFault(req.body, ORANGER_VERSION)) return refusal(422, "The run cannot go live: " + *fault + ".");
    // The rate limit is checked only after the name and body pass, so a refused request does not
    // use up the client's allowance.
    if (const int wait = rateLimit_.admit(clientAddress_(req))) return tooManySubmissions(wait);
    // Only the token's hash is stored; the token itself is returned once in the answer and must
    // come back as a bearer token.
    const std::string token = randomHex(24);
    const double now = wallSeconds();
    LiveRun run;
    run.name = name.name;
    run.tokenHash = sha256(token);
    // An absent submit parameter counts as submitting; only "0" keeps the run off the board.
    run.submit = req.param("submit") != "0";
    run.since = media::recordingDate();
    run.startedAt = now;
    run.heardAt = now;
    run.id = store_.startLive(run);
    // startFault already passed, so this check has no fault, but it may carry an end reason when
    // the first batch holds the end line.
    const BatchCheck lines = checkBatch("", 0, 0, req.body, 0, ORANGER_VERSION);
    const auto polls = wholeNumber<std::uint64_t>(req.param("polls").value_or("0"));
    store_.appendLive(run.id, LiveLines{0, lines.text, lines.count, polls.value_or(0), now, lines.endReason});
    json body{{"id", run.id}, {"token", token}, {"lines", lines.count}, {"watch", "/play/?live=" + std::to_string(run.id)}};
    // A run that ends in its first batch is ranked before answering, and the ranking's fields are
    // merged into the body.
    if (lines.endReason) {
        run.ended = lines.endReason;
        body["ended"] = *lines.endReason;
        body.update(finish(run));
    }
    HttpResponse answer = jsonAnswer(201, body);
    answer.headers.emplace_back("Location", "/api/live/" + std::to_string(run.id));
    return answer;
}

LiveService::Owned LiveService::owned(const HttpRequest& req) {
    const auto id = runId(req);
    std::optional<LiveRun> run = id ? store_.liveRun(*id) : std::nullopt;
    if (!run) return {std::nullopt, refusal(404, "No such live run.")};
    const std::string authorization = req.header("Authorization").value_or("");
    constexpr std::string_view Bearer = "Bearer ";
    // A missing, non-Bearer or wrong token gives 403; only a bad id or an unknown run gives 404.
    if (!authorization.starts_with(Bearer) || !sameHash(sha256(authorization.substr(Bearer.size())), run->tokenHash)) {
        return {std::nullopt, refusal(403, "This live run is not yours to change.")};
    }
    return {std::move(run), {}};
}

HttpResponse LiveService::append(const HttpRequest& req) {
    // Each try rereads the run, so a batch that lost a race is checked against the lines the other
    // request added.
    for (int attempt = 0; attempt < AppendTries; ++attempt) {
        Owned mine = owned(req);
        if (!mine.run) return mine.refusal;
        LiveRun& run = *mine.run;
        if (run.ended) return endedAnswer(run);
        const auto from = wholeNumber<std::uint64_t>(req.param("from").value_or(""));
        // Polls default to the stored count, so a batch may omit them.
        const auto polls = wholeNumber<std::uint64_t>(req.param("polls").value_or(std::to_string(run.polls)));
        if (!from || !polls) return refusal(400, "from and polls are whole numbers.");
        // The client is told how many lines the run holds, so it can resend from there.
        if (*from > run.lines) {
            return jsonAnswer(409, json{{"error", "Lines from " + std::to_string(run.lines) + " on are missing."},
                                        {"lines", run.lines}});
        }
        const double now = wallSeconds();
        // An empty body skips reading the text, but it is still stored with its polls and the
        // current time.
        const std::string held = req.body.empty() ? "" : store_.liveText(run.id, 0);
        const BatchCheck check = checkBatch(held, run.lines, *from, req.body, now - run.startedAt, ORANGER_VERSION);
        if (!store_.appendLive(run.id, LiveLines{run.lines, check.text, check.count, *polls, now, check.endReason})) {
            continue;  // changed by another request meanwhile: read it again
        }
        // Spectators on this server get the batch at once, without waiting for the store's news.
        hub_.refresh(run.id);
        json body{{"lines", run.lines + check.count}};
        if (check.endReason) {
            run.ended = check.endReason;
            body["ended"] = *check.endReason;
            body.update(finish(run));
        }
        // A refused batch still keeps its accepted lines and ends the run, so the 422 body carries
        // the new line count and the ranking.
        if (check.fault) {
            body["error"] = "The live run has ended: " + *check.fault + ".";
            return jsonAnswer(422, body);
        }
        return jsonAnswer(200, body);
    }
    // Reached only when each of the AppendTries appends lost to another request.
    return refusal(409, "The live run changed while its lines were added: send them again.");
}

HttpResponse LiveService::stop(const HttpRequest& req) {
    Owned mine = owned(req);
    if (!mine.run) return mine.refusal;
    LiveRun& run = *mine.run;
    // If endLive fails, another request ended the run first; the answer reports whichever end was
    // stored.
    if (run.ended || !store_.endLive(run.id, "stopped", wallSeconds())) {
        return endedAnswer(*store_.liveRun(run.id));
    }
    run.ended = "stopped";
    hub_.refresh(run.id);
    json body{{"lines", run.lines}, {"ended", "stopped"}};
    body.update(finish(run));
    return jsonAnswer(200, body);
}

HttpResponse LiveService::list(const HttpRequest&) {
    json runs = json::array();
    for (const LiveRun& run : liveNow()) {
        // Runs live now have neither an end nor an entry.
        json row = liveRunJson(run, run.spectators);
        row.erase("ended");
        row.erase("entry");
        runs.push_back(std::move(row));
    }
    return jsonAnswer(200, json{{"runs", runs}});
}

HttpResponse LiveService::describe(const HttpRequest& req) {
    const auto id = runId(req);
    const std::optional<LiveRun> run = id ? store_.liveRun(*id) : std::nullopt;
    if (!run) return refusal(404, "No such live run.");
    int spectators = 0;
    // Ended runs report no spectators; a live run's count is the one liveNow gives for it.
    if (!run->ended) {
        for (const LiveRun& now : liveNow()) {
            if (now.id == run->id) spectators = now.spectators;
        }
    }
    return jsonAnswer(200, liveRunJson(*run, spectators));
}

HttpResponse LiveService::watch(const HttpRequest& req, const std::shared_ptr<HttpStream>& stream) {
    const auto id = runId(req);
    if (!id) return refusal(404, "No such live run.");
    // A reconnecting EventSource names the last event it took.
    const std::string resume = req.header("Last-Event-ID").value_or(req.param("from").value_or("0"));
    const auto from = wholeNumber<std::uint64_t>(resume);
    if (!from) return refusal(400, "from is a whole number.");
    return hub_.watch(*id, *from, stream);
}

json LiveService::finish(const LiveRun& run) {
    if (!run.submit) return json{{"unranked", "The run was kept off the board."}};
    const std::string recording = store_.liveText(run.id, 0);
    const auto giveUp = Clock::now() + LongestRankingWait;
    Ranked ranked = ranking_.rank(run.name, recording);
    // A 503 is retried every half second for up to two minutes. This blocks the calling thread, so
    // lost runs are ranked on threads of their own.
    while (ranked.status == 503 && Clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        ranked = ranking_.rank(run.name, recording);
    }
    if (!ranked.entry) return json{{"unranked", ranked.body.value("error", "The run could not be ranked.")}};
    // The entry is stored on the run, so later descriptions and the spectators' end event can show
    // it.
    store_.setLiveEntry(run.id, *ranked.entry);
    return json{{"entry", ranked.body}};
}

void LiveService::keep() {
    auto nextQuietCheck = Clock::now();
    auto nextCount = Clock::now();
    auto nextPing = Clock::now() + PingEvery;
    auto nextDrop = Clock::now();
    bool failing = false;
    // mutex_ is held only to test stopping_ and to wait after a failure; the work itself runs
    // unlocked.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        lock.unlock();
        try {
            // If no news comes within NewsWait, every watched run is reread, so changes made
            // elsewhere still reach spectators.
            if (const auto news = store_.awaitLiveNews(NewsWait)) {
                for (const std::int64_t id : *news) hub_.refresh(id);
            } else {
                hub_.refreshAll();
            }
            // Sends news that refresh held back because it came too soon after the previous send.
            hub_.flush();
            const auto now = Clock::now();
            if (now >= nextQuietCheck) {
                nextQuietCheck = now + QuietCheckEvery;
                // Runs not heard from within timeoutSeconds end as "connection lost"; each is
                // refreshed so its spectators get the end.
                for (const LiveRun& lost : store_.endQuietLive(wallSeconds() - options_.timeoutSeconds, "connection lost", wallSeconds())) {
                    hub_.refresh(lost.id);
                    LiveRun ended = lost;
                    // Ranking may wait up to two minutes, so it runs apart from the keeper; the
                    // future is kept so the destructor can wait for it.
                    lostRunsRanked_.push_back(std::async(std::launch::async, [this, ended] {
                        try {
                            finish(ended);
                        } catch (const std::exception& error) {
                            std::fprintf(stderr, "orboard: a lost live run was not ranked: %s\n", error.what());
                        }
                    }));
                }
                // Finished rankings are pruned here so the list does not grow without bound.
                std::erase_if(lostRunsRanked_, [](const std::future<void>& pending) {
                    return pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
                });
            }
            if (now >= nextCount) {
                nextCount = now + CountEvery;
                // Counts go out with this server's random id every 5 seconds, well within the 15
                // seconds a count is shown.
                store_.countSpectators(serverId_, hub_.counts(), wallSeconds());
            }
            if (now >= nextPing) {
                nextPing = now + PingEvery;
                hub_.ping();
            }
            if (now >= nextDrop) {
                nextDrop = now + DropEvery;
                // Runs that ended before now minus keepSeconds are dropped from the store once a
                // minute.
                store_.dropEndedLive(wallSeconds() - options_.keepSeconds);
            }
            failing = false;
        } catch (const std::exception& error) {
            // The database is away: tried again shortly, said once.
            if (!failing) std::fprintf(stderr, "orboard: live runs wait for the database: %s\n", error.what());
            failing = true;
            // Players' batches are refused meanwhile: their runs are not
            // taken for lost until they could have sent again.
            nextQuietCheck = Clock::now() + std::chrono::seconds(options_.timeoutSeconds);
            lock.lock();
            // Waits a second before trying the database again, waking early if the service is
            // stopping.
            wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; });
            continue;
        }
        lock.lock();
    }
}

}  // namespace orboard
