/*
 * Command-line parsing driven by one option table, which also produces the usage text. An argument
 * must match an option name exactly, with its value either after '=' or in the next argument. The
 * option's apply function stores the value in the CommandLine or returns an error text. Parsing
 * stops at the first error, and the options are then checked together for conflicts.
 * settingsForRun lays the parsed options over the remembered settings.
 */
#include "media/sdl/command_line.h"

#include <array>
#include <charconv>
#include <optional>
#include <string_view>

#include "media/live/live_sender.h"
#include "media/time/replay_speed.h"

namespace media::sdl {

namespace {

constexpr int MaxScale = 16;

struct Option {
    std::string_view name;
    std::string_view argument;  // empty: the option takes none
    std::string_view help;
    // Applies the option; returns an error text or "" when the value is good.
    std::string (*apply)(CommandLine& line, std::string_view value);
};

std::string scaleOption(CommandLine& line, std::string_view value) {
    int scale = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
    // The end check rejects trailing text such as "3x", and from_chars rejects a leading '+' or
    // space. The accepted range is 1 to MaxScale.
    if (error != std::errc{} || end != value.data() + value.size() || scale < 1 || scale > MaxScale) {
        return "--scale needs a whole number from 1 to " + std::to_string(MaxScale) + ", not '" + std::string(value) + "'";
    }
    line.options.scale = scale;
    return {};
}

std::string speedOption(CommandLine& line, std::string_view value) {
    const std::optional<double> speed = parseReplaySpeed(value);
    // Any value for which parseReplaySpeed gives nothing is reported with this one message.
    if (!speed) return "--speed needs 1, 2, 4 or max, not '" + std::string(value) + "'";
    line.options.replaySpeed = speed;
    return {};
}

std::string liveOption(CommandLine& line, std::string_view value) {
    // When live play is unavailable, its reason is returned as the error before the address is
    // looked at.
    if (const std::string_view why = live::liveUnavailable(); !why.empty()) return std::string(why);
    if (const std::string fault = live::boardAddressFault(std::string(value)); !fault.empty()) return "--live: " + fault;
    line.options.liveBoard = value;
    return {};
}

std::string nameOption(CommandLine& line, std::string_view value) {
    if (const std::string fault = live::nameFault(std::string(value)); !fault.empty()) return "--name: " + fault;
    line.options.liveName = value;
    return {};
}

// What is wrong with the options taken together, or "".
std::string conflicts(const DesktopOptions& options) {
    // The checks run in this order, so only the first conflict found is reported. --record with
    // --replay and a stray --speed reports the record/replay clash.
    if (!options.recordPath.empty() && !options.replayPath.empty()) return "--record and --replay cannot be used together";
    if (options.replaySpeed && options.replayPath.empty()) return "--speed needs --replay";
    if (options.liveBoard.empty()) {
        // --no-submit clears liveSubmit, so without --live that flag, or a name, is an error.
        if (!options.liveName.empty() || !options.liveSubmit) return "--name and --no-submit go with --live";
        return {};
    }
    // From here on --live is present.
    if (!options.replayPath.empty()) return "--live and --replay cannot be used together: a replay does not go live";
    if (options.liveName.empty()) return "--live needs --name NAME";
    return {};
}

// One row an option; the usage text lists them in this order.
constexpr std::array<Option, 12> Options = {{
    {"--help", "", "show this help and exit",
     [](CommandLine& line, std::string_view) { line.outcome = CommandLine::Outcome::Help; return std::string{}; }},
    {"--version", "", "show the version and exit",
     [](CommandLine& line, std::string_view) { line.outcome = CommandLine::Outcome::Version; return std::string{}; }},
    {"--fullscreen", "", "start in fullscreen",
     [](CommandLine& line, std::string_view) { line.options.fullscreen = true; return std::string{}; }},
    {"--window", "", "start in a window",
     [](CommandLine& line, std::string_view) { line.options.fullscreen = false; return std::string{}; }},
    {"--scale", "N", "make the window N times 320x240",
     scaleOption},
    {"--mute", "", "start with the sound muted",
     [](CommandLine& line, std::string_view) { line.options.mute = true; return std::string{}; }},
    {"--record", "FILE", "record the keys of this run into FILE",
     [](CommandLine& line, std::string_view value) { line.options.recordPath = value; return std::string{}; }},
    {"--replay", "FILE", "show the run recorded in FILE",
     [](CommandLine& line, std::string_view value) { line.options.replayPath = value; return std::string{}; }},
    {"--speed", "SPEED", "replay at SPEED: 1, 2, 4 or max times real time",
     speedOption},
    {"--live", "URL", "stream this run live to the board at URL",
     liveOption},
    {"--name", "NAME", "the player's name on the board (with --live)",
     nameOption},
    {"--no-submit", "", "keep the live run off the board's ranking",
     [](CommandLine& line, std::string_view) { line.options.liveSubmit = false; return std::string{}; }},
}};

// This is a linear search by exact name, so "--sca" or "-scale" finds nothing.
const Option* findOption(std::string_view name) {
    for (const Option& option : Options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// A failure starts from a fresh CommandLine, discarding every option applied before the error.
CommandLine failure(std::string error) {
    CommandLine line;
    line.outcome = CommandLine::Outcome::Error;
    line.error = std::move(error);
    return line;
}

}  // namespace

CommandLine parseCommandLine(std::span<const char* const> args) {
    CommandLine line;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool inlineValue = false;
        // Only an argument starting with "--" is split, at its first '='. "--scale=3" gives
        // "--scale" and "3", and "--name=a=b" gives the value "a=b".
        if (const auto equals = arg.find('='); arg.starts_with("--") && equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
            inlineValue = true;
        }
        const Option* option = findOption(arg);
        if (option == nullptr) return failure("unknown option '" + std::string(args[i]) + "'");
        // An option without an argument refuses an inline value, so "--mute=1" fails.
        if (option->argument.empty()) {
            if (inlineValue) return failure(std::string(option->name) + " takes no value");
        } else if (!inlineValue) {
            // The next argument is taken as the value even if it starts with "--". "--record
            // --mute" records into a file named "--mute", while "--record" given last fails with
            // "--record needs FILE".
            if (i + 1 >= args.size()) return failure(std::string(option->name) + " needs " + std::string(option->argument));
            value = args[++i];
        }
        // Options apply in the order given, so later ones overwrite earlier ones: "--fullscreen
        // --window" leaves fullscreen false. Help and Version set the outcome, but parsing
        // continues, and a later error still replaces that outcome with Error.
        if (std::string error = option->apply(line, value); !error.empty()) return failure(std::move(error));
    }
    if (std::string error = conflicts(line.options); !error.empty()) return failure(std::move(error));
    return line;
}

Settings settingsForRun(Settings remembered, const DesktopOptions& options) {
    if (options.fullscreen) remembered.fullscreen = *options.fullscreen;
    if (options.scale) {
        // The scale replaces the remembered window size. For example, --scale 3 gives 960x720.
        remembered.windowWidth = 320 * *options.scale;
        remembered.windowHeight = 240 * *options.scale;
    }
    // Muting can only be switched on here; the remembered value is never cleared.
    if (options.mute) remembered.mute = true;
    return remembered;
}

std::string usageText() {
    std::string text = "Usage: oranger [OPTION]...\nPlay Orbit Ranger in a window.\n\n";
    for (const Option& option : Options) {
        std::string left = "  " + std::string(option.name);
        if (!option.argument.empty()) left += " " + std::string(option.argument);
        // Each left column is padded to at least 20 characters and at least two spaces past the
        // name. Every row in the table is shorter than 18, for example "  --speed SPEED" at 15, so
        // all rows line up at 20.
        left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
        text += left + std::string(option.help) + "\n";
    }
    text += "\nDuring a replay the keys 1, 2 and 4 set its speed, 0 runs it as fast as\n"
            "possible (silent at any speed but 1) and Esc ends it.\n"
            "During a live run Ctrl+L stops going live; the game goes on.\n";
    return text;
}

}  // namespace media::sdl
