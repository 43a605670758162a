// What the desktop remembers between runs: fullscreen, the window's size,
// the volume and mute, and the pad's repeat timing. Kept in a small
// key = value file that a person can edit; a file that cannot be read, or a
// value in it that makes no sense, never stops the game.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace media::sdl {

constexpr int MaxVolume = 10;

struct Settings {
    bool fullscreen = false;
    int windowWidth = 0;   // 0: chosen from the desktop's size
    int windowHeight = 0;
    int volume = MaxVolume;  // 0..MaxVolume steps
    bool mute = false;
    int padRepeatDelayMs = 250;     // from a pad's direction press to its first repeat
    int padRepeatIntervalMs = 40;   // between repeats while it is held

    bool operator==(const Settings&) const = default;
};

struct SettingsRead {
    Settings settings;
    // What was ignored, one entry each ("line 3: no '='", "volume: 'loud'").
    std::vector<std::string> ignored;
};

// Reads the text of a settings file; what cannot be read keeps its default.
SettingsRead parseSettings(std::string_view text);

// The file's text for `settings`, with a comment on every key.
std::string formatSettings(const Settings& settings);

// $XDG_CONFIG_HOME/orbit-ranger/settings.ini, or ~/.config/orbit-ranger/
// settings.ini; empty when neither variable is set.
std::string settingsPath();

// Reads the file at `path`. A missing file gives the defaults silently; an
// unreadable one, or ignored lines and values, are told on standard error
// in one line.
Settings loadSettings(const std::string& path);

// Writes the file atomically: a temporary file beside it, then a rename, so
// a reader sees the old file or the new one, never a part. Makes the folder
// when it is missing. Returns "" or why it failed.
std::string saveSettings(const std::string& path, const Settings& settings);

// The settings of one run: the remembered ones, with the command line's
// choices on top for this run only. A change made in play goes into both
// and is written at once; the command line's choices are not remembered
// unless the player changes them.
class RunSettings {
public:
    RunSettings(std::string path, const Settings& remembered, const Settings& current)
        : path_(std::move(path)), remembered_(remembered), current_(current) {}

    const Settings& current() const { return current_; }

    // Applies `edit` to the run's settings and the remembered ones, and
    // writes the file when that changed it; a failed write is told on
    // standard error and the game goes on.
    template <typename Edit>
    void change(Edit edit) {
        edit(current_);
        Settings remembered = remembered_;
        edit(remembered);
        if (remembered == remembered_) return;
        remembered_ = remembered;
        save();
    }

private:
    void save() const;

    std::string path_;
    Settings remembered_;
    Settings current_;
};

}  // namespace media::sdl
