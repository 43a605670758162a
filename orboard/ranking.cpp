/*
 * Turns a recording into a board entry: the verifier replays it, the run's best game becomes the
 * entry, and the store decides whether it is new. Every outcome is a Ranked with an HTTP status
 * and a JSON body. Only a new entry calls the board-changed callback and has its rank computed.
 */
#include "orboard/ranking.h"

#include <algorithm>
#include <cstdio>

#include "media/input/key_recording.h"
#include "orboard/digests.h"

namespace orboard {

namespace {

// The best game of a run: the highest score, the earliest among equals.
const GameResult& bestGame(const std::vector<GameResult>& games) {
    // The strict comparison makes max_element keep the first of equal scores, the earliest game;
    // games is expected to be non-empty here.
    return *std::max_element(games.begin(), games.end(),
                             [](const GameResult& a, const GameResult& b) { return a.score < b.score; });
}

Ranked refused(int status, const std::string& why) { return Ranked{status, nlohmann::json{{"error", why}}, std::nullopt}; }

}  // namespace

nlohmann::json entryJson(const Entry& e) {
    return nlohmann::json{{"id", e.id},       {"name", e.name},   {"score", e.score},     {"level", e.level},
                          {"lives", e.lives}, {"polls", e.polls}, {"seconds", e.seconds}, {"date", e.date}};
}

Ranked Ranking::rank(const std::string& name, const std::string& recording) {
    // No future means the verifier would not queue the run; get() then blocks this thread until
    // the replay finishes.
    std::optional<std::future<RunCheck>> pending = verifier_.submit(recording);
    if (!pending) return refused(503, "The board is busy replaying other runs: try again shortly.");
    const RunCheck check = pending->get();
    if (check.outcome == RunCheck::Outcome::Refused) return refused(422, "The run cannot be ranked: " + check.error + ".");
    if (check.outcome == RunCheck::Outcome::Failed) {
        std::fprintf(stderr, "orboard: a replay failed: %s\n", check.error.c_str());
        return refused(500, "The board could not replay the run.");
    }
    const GameResult& best = bestGame(check.games);
    const NewEntry entry{name,          best.score,    best.level, best.startLives,  check.polls,
                         check.seconds, media::recordingDate(),    recording, sha256(recording)};
    const Store::Added added = store_.add(entry);
    // A repeat still names the stored entry's id, in the body and in Ranked.
    if (!added.isNew) {
        return Ranked{409, nlohmann::json{{"error", "This run is on the board already."}, {"id", added.entry.id}},
                      added.entry.id};
    }
    boardChanged_();
    nlohmann::json body = entryJson(added.entry);
    // The answer drops the date and adds the rank, read after the insert so the new entry is
    // already counted.
    body.erase("date");
    body["rank"] = store_.rank(added.entry);
    return Ranked{201, body, added.entry.id};
}

}  // namespace orboard
