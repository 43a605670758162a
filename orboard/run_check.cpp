/*
 * Judges a submitted key recording by playing it again. The text is read as a replay, and its keys
 * are fed to the game on the headless platform. Play runs up to the poll where the recording
 * stopped, or two hours of the game's time. A trace sink hands the program's events to a
 * GameWatch, which keeps each game that reached its end. The result is a Checked, Refused or
 * Failed RunCheck, which toJson and runCheckFromJson carry between processes as one line of JSON.
 */
#include "orboard/run_check.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

#include "game/game.h"
#include "game/state.h"
#include "media/headless/headless.h"
#include "media/input/replay.h"
#include "media/trace.h"

namespace orboard {

namespace {

RunCheck refused(std::string error) {
    RunCheck check;
    check.outcome = RunCheck::Outcome::Refused;
    check.error = std::move(error);
    return check;
}

// Follows the games of the run through the program's trace: a game begins
// with its first level and ends at the game-over screen or the ending.
class GameWatch {
public:
    void event(std::string_view type, std::initializer_list<media::TraceField> fields) {
        if (type == "levelStart") {
            for (const auto& [name, value] : fields) {
                if (name != "level") continue;
                // A first level opens a new game, with the lives the program's state holds at that
                // moment. A game still open is dropped unrecorded, since it never reached an end.
                if (value == 1) current_ = GameResult{.score = 0, .level = 1, .startLives = game::state.lives};
                // Later levels only raise the open game's level. A level start seen while no game
                // is open is ignored.
                if (current_) current_->level = value;
            }
        } else if ((type == "gameOver" || type == "ending") && current_) {
            // The score comes from the program's state when the end is traced, not from the
            // trace's fields.
            current_->score = game::state.score;
            ended_.push_back(*current_);
            current_.reset();
        }
    }

    const std::vector<GameResult>& ended() const { return ended_; }

private:
    std::optional<GameResult> current_;
    std::vector<GameResult> ended_;
};

// Where the recorded run stopped: just before the poll after its end line's
// count, or, for a run saved while it went on, after its last key.
std::uint64_t stopPoll(const media::Recording& recording) {
    if (recording.endPolls) return *recording.endPolls + 1;
    std::uint64_t last = 0;
    // For a run saved while it went on, a last key at poll 40 gives 41, so that key is still
    // played.
    for (const media::KeyEvent& event : recording.events) last = std::max(last, event.poll);
    return last + 1;
}

}  // namespace

RunCheck checkRun(std::string_view text) {
    if (const auto fault = media::notARecording(text)) return refused(*fault);
    media::ReplayReading reading = media::readReplay(text, ORANGER_VERSION);
    if (!reading.recording) return refused(reading.error);
    const media::Recording& recording = *reading.recording;

    media::headless::HeadlessOptions options;
    options.keys = recording.events;
    options.untilPoll = stopPoll(recording);
    options.untilTime = LongestRunSeconds;
    media::startFromRecordedFiles(recording, true);
    media::headless::HeadlessPlatform platform(std::move(options));
    GameWatch games;
    // The sink captures `games` by reference, so it is cleared as soon as runProgram returns,
    // while `games` still exists.
    media::setTraceSink([&games](std::string_view type, std::initializer_list<media::TraceField> fields) {
        games.event(type, fields);
    });
    const media::ProgramEnd end = media::runProgram(platform, &game::startUp);
    media::setTraceSink(nullptr);

    RunCheck check;
    check.polls = platform.pollsMade();
    check.seconds = platform.time();
    // refused() starts from a fresh RunCheck, so a refusal carries no polls or seconds. A Failed
    // check keeps them.
    if (end.reason == "time") {
        return refused("the run goes on past two hours of the game's time, the longest a board entry may be");
    }
    if (end.status != 0) {
        check.outcome = RunCheck::Outcome::Failed;
        check.error = "the replay stopped: " + end.reason;
        return check;
    }
    if (games.ended().empty()) {
        const int lastLine = recording.events.empty() ? 1 : recording.events.back().line;
        return refused("line " + std::to_string(lastLine) +
                       ": the run ends before any of its games reached the game-over screen or the ending");
    }
    check.games = games.ended();
    return check;
}

std::string toJson(const RunCheck& check) {
    // Built as an array so that a check with no games still writes [] and reads back.
    nlohmann::json games = nlohmann::json::array();
    for (const GameResult& game : check.games) {
        games.push_back({{"score", game.score}, {"level", game.level}, {"lives", game.startLives}});
    }
    return nlohmann::json{{"outcome", static_cast<int>(check.outcome)},
                          {"error", check.error},
                          {"games", games},
                          {"polls", check.polls},
                          {"seconds", check.seconds}}
        .dump();
}

RunCheck runCheckFromJson(std::string_view text) {
    const nlohmann::json json = nlohmann::json::parse(text);
    RunCheck check;
    // The outcome travels as its enum's number (Checked 0, Refused 1, Failed 2), so both processes
    // must share the enum's order.
    check.outcome = static_cast<RunCheck::Outcome>(json.at("outcome").get<int>());
    check.error = json.at("error").get<std::string>();
    for (const nlohmann::json& game : json.at("games")) {
        // Values are taken in GameResult's order: score, level, then lives as startLives. A
        // missing key makes at() throw.
        check.games.push_back({game.at("score").get<int>(), game.at("level").get<int>(), game.at("lives").get<int>()});
    }
    check.polls = json.at("polls").get<std::uint64_t>();
    check.seconds = json.at("seconds").get<double>();
    return check;
}

}  // namespace orboard
