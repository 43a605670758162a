/*
 * Reads, writes and keeps the key = value settings file, driven by one table of fields: each row
 * names a key, its comment and a pointer to the Settings member it fills, so parsing and
 * formatting never name a setting themselves. Parsing goes line by line, keeps the default of
 * anything it cannot read and collects a note for each ignored line or value. Loading prints those
 * notes on one line, and saving writes the formatted text atomically after making the folder.
 */
#include "media/sdl/settings.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "media/files/atomic_file.h"
#include "media/files/new_file.h"
#include "media/files/player_folder.h"

namespace media::sdl {

namespace {

// One row a key: a yes/no flag or a whole number in a range.
struct Field {
    std::string_view key;
    std::string_view comment;
    // Exactly one of flag and number is set in each row; min and max bound a number and mean
    // nothing for a flag.
    bool Settings::*flag = nullptr;
    int Settings::*number = nullptr;
    int min = 0, max = 0;
};

// The order here is the order of the written file. A row with an empty comment goes under the
// comment above it, as window_height does under window_width's.
constexpr std::array<Field, 7> Fields = {{
    {"fullscreen", "yes or no", &Settings::fullscreen},
    {"window_width", "the window's size in pixels (0: chosen from the screen)", nullptr, &Settings::windowWidth, 0, 16384},
    {"window_height", "", nullptr, &Settings::windowHeight, 0, 16384},
    {"volume", "0 (silent) to 10 (full)", nullptr, &Settings::volume, 0, MaxVolume},
    {"mute", "yes or no", &Settings::mute},
    {"pad_repeat_delay_ms", "a held pad direction repeats after this many milliseconds", nullptr,
     &Settings::padRepeatDelayMs, 50, 2000},
    {"pad_repeat_interval_ms", "and then every this many milliseconds", nullptr, &Settings::padRepeatIntervalMs, 10,
     1000},
}};

std::string_view trimmed(std::string_view s) {
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

bool readFlag(std::string_view value, bool& out) {
    for (const std::string_view yes : {"yes", "true", "on", "1"}) {
        // Sets the flag and reports success in one comma expression. Matching is exact and
        // case-sensitive, so "Yes" is ignored and the flag keeps its value.
        if (value == yes) return out = true, true;
    }
    for (const std::string_view no : {"no", "false", "off", "0"}) {
        if (value == no) return out = false, true;
    }
    return false;
}

bool readNumber(std::string_view value, const Field& field, int& out) {
    int n = 0;
    // from_chars takes no leading '+' or spaces; trailing text, overflow or a value outside [min,
    // max] rejects the whole value. Example: "volume = 11" is refused as above MaxVolume, and
    // "volume = 7x" for its trailing text.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (error != std::errc{} || end != value.data() + value.size() || n < field.min || n > field.max) return false;
    out = n;
    return true;
}

const Field* findField(std::string_view key) {
    for (const Field& field : Fields) {
        if (field.key == key) return &field;
    }
    return nullptr;
}

}  // namespace

SettingsRead parseSettings(std::string_view text) {
    SettingsRead read;
    int lineNumber = 0;
    while (!text.empty()) {
        // npos makes the rest of the text the last line, so a file without a final newline still
        // has its last line read.
        const std::size_t end = text.find('\n');
        const std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        // Counted before any line is skipped, so the numbers in messages match the file's lines.
        ++lineNumber;
        // Comments, blank lines and section headers carry nothing.
        if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[') continue;
        // Splits at the first '=', so everything after it is the value.
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            read.ignored.push_back("line " + std::to_string(lineNumber) + ": no '='");
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        const Field* field = findField(key);
        if (field == nullptr) {
            read.ignored.push_back("line " + std::to_string(lineNumber) + ": unknown key '" + std::string(key) + "'");
            continue;
        }
        // A key given twice keeps its last good value; a bad value leaves whatever an earlier line
        // or the default set.
        const bool good = field->flag != nullptr ? readFlag(value, read.settings.*(field->flag))
                                                 : readNumber(value, *field, read.settings.*(field->number));
        if (!good) read.ignored.push_back(std::string(key) + ": '" + std::string(value) + "'");
    }
    return read;
}

std::string formatSettings(const Settings& settings) {
    std::string text =
        "# Orbit Ranger's remembered settings, one key = value a line.\n"
        "# The game writes this file when a setting changes in play;\n"
        "# a value it cannot read is left at its default.\n";
    for (const Field& field : Fields) {
        if (!field.comment.empty()) text += "\n# " + std::string(field.comment) + "\n";
        text += std::string(field.key) + " = ";
        text += field.flag != nullptr ? (settings.*(field.flag) ? "yes" : "no")
                                      : std::to_string(settings.*(field.number));
        text += "\n";
    }
    return text;
}

std::string settingsPath() {
    const std::string folder = playerSettingsFolder();
    // Empty stays empty, which saveSettings takes as no folder for settings.
    return folder.empty() ? folder : folder + "/settings.ini";
}

Settings loadSettings(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        // A missing file stays silent; any other failure to open falls back to the defaults with
        // one line on standard error.
        if (errno != ENOENT) {
            std::fprintf(stderr, "oranger: cannot read %s (%s); using the default settings\n", path.c_str(),
                         std::strerror(errno));
        }
        return {};
    }
    std::ostringstream text;
    text << file.rdbuf();
    const SettingsRead read = parseSettings(text.str());
    if (!read.ignored.empty()) {
        std::string list;
        // Joined with commas so that all the ignored entries fit on one line of standard error.
        for (const std::string& entry : read.ignored) list += (list.empty() ? "" : ", ") + entry;
        std::fprintf(stderr, "oranger: %s: ignored %s\n", path.c_str(), list.c_str());
    }
    return read.settings;
}

std::string saveSettings(const std::string& path, const Settings& settings) {
    if (path.empty()) return "no folder for settings (neither XDG_CONFIG_HOME nor HOME is set)";
    // The file is written only when its folder exists or could be made; either error comes back
    // with the path in front.
    std::error_code error = makeFoldersFor(path);
    if (!error) error = writeFileAtomically(path, formatSettings(settings));
    return error ? path + ": " + error.message() : std::string{};
}

void RunSettings::save() const {
    // A failed save only warns: the change still holds for this run in current_.
    if (const std::string error = saveSettings(path_, remembered_); !error.empty()) {
        std::fprintf(stderr, "oranger: cannot save the settings: %s\n", error.c_str());
    }
}

}  // namespace media::sdl
