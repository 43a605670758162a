#include "media/input/keys.h"

#include <array>
#include <optional>
#include <utility>

#include "media/text/cp437.h"

namespace media {

namespace {

struct KeyCode {
    std::string_view code;
    unsigned char value;
};

// Keys that give one control character.
constexpr std::array<KeyCode, 6> CharacterKeys = {{
    {"Enter", 13},
    {"NumpadEnter", 13},
    {"Escape", 27},
    {"Backspace", 8},
    {"Tab", 9},
    {"Space", 32},
}};

// Keys without a character: code 0, then this scan code.
constexpr std::array<KeyCode, 21> ExtendedKeys = {{
    {"ArrowUp", 72}, {"ArrowLeft", 75}, {"ArrowRight", 77}, {"ArrowDown", 80}, {"Home", 71},
    {"End", 79},     {"PageUp", 73},    {"PageDown", 81},   {"Insert", 82},    {"Delete", 83},
    {"F1", 59},      {"F2", 60},        {"F3", 61},         {"F4", 62},        {"F5", 63},
    {"F6", 64},      {"F7", 65},        {"F8", 66},         {"F9", 67},        {"F10", 68},
    {"F12", 134},
}};

// The numeric pad without Num Lock is a second cursor block; with Num Lock
// its digits and point arrive as text.
constexpr std::array<KeyCode, 10> KeypadCursorKeys = {{
    {"Numpad8", 72}, {"Numpad4", 75}, {"Numpad6", 77}, {"Numpad2", 80}, {"Numpad7", 71},
    {"Numpad1", 79}, {"Numpad9", 73}, {"Numpad3", 81}, {"Numpad0", 82}, {"NumpadDecimal", 83},
}};

struct WindowKey {
    std::string_view code;
    bool alt;   // only with Alt held
    bool ctrl;  // only with Ctrl held
    KeyAction::Kind kind;
};

// The window's own keys. The game never needs them: Pause, Print Screen and
// the keyboard's volume keys have no key value, and the Ctrl combinations
// stand in for the volume keys on keyboards without them.
constexpr std::array<WindowKey, 11> WindowKeys = {{
    {"F11", false, false, KeyAction::Kind::ToggleFullscreen},
    {"Enter", true, false, KeyAction::Kind::ToggleFullscreen},
    {"NumpadEnter", true, false, KeyAction::Kind::ToggleFullscreen},
    {"Pause", false, false, KeyAction::Kind::TogglePause},
    {"PrintScreen", false, false, KeyAction::Kind::Screenshot},
    {"AudioVolumeUp", false, false, KeyAction::Kind::VolumeUp},
    {"AudioVolumeDown", false, false, KeyAction::Kind::VolumeDown},
    {"AudioVolumeMute", false, false, KeyAction::Kind::Mute},
    {"ArrowUp", false, true, KeyAction::Kind::VolumeUp},
    {"ArrowDown", false, true, KeyAction::Kind::VolumeDown},
    {"KeyM", false, true, KeyAction::Kind::Mute},
}};

template <std::size_t N>
std::optional<unsigned char> lookUp(const std::array<KeyCode, N>& table, std::string_view code) {
    for (const KeyCode& entry : table) {
        if (entry.code == code) return entry.value;
    }
    return std::nullopt;
}

KeyAction key(std::string value) { return {KeyAction::Kind::Key, std::move(value)}; }

KeyAction extendedKey(unsigned char scanCode) { return key(std::string{'\0', static_cast<char>(scanCode)}); }

}  // namespace

KeyAction keyDownAction(std::string_view code, KeyModifiers held) {
    for (const WindowKey& entry : WindowKeys) {
        if (entry.code == code && (!entry.alt || held.alt) && (!entry.ctrl || held.ctrl)) return {entry.kind, {}};
    }
    if (const auto value = lookUp(CharacterKeys, code)) return key(std::string(1, static_cast<char>(*value)));
    if (const auto value = lookUp(ExtendedKeys, code)) return extendedKey(*value);
    if (!held.numLock) {
        if (const auto value = lookUp(KeypadCursorKeys, code)) return extendedKey(*value);
    }
    return {};
}

std::vector<std::string> textInputKeys(std::string_view utf8) {
    std::vector<std::string> keys;
    for (const char byte : typedTextToCp437(utf8)) {
        if (byte != ' ') keys.emplace_back(1, byte);
    }
    return keys;
}

}  // namespace media
