#include "media/sdl/keymap.h"

#include <array>
#include <optional>
#include <utility>

#include "media/text/cp437.h"

namespace media::sdl {

namespace {

struct KeyCode {
    SDL_Scancode scancode;
    unsigned char code;
};

// Keys that give one control character.
constexpr std::array<KeyCode, 6> CharacterKeys = {{
    {SDL_SCANCODE_RETURN, 13},
    {SDL_SCANCODE_KP_ENTER, 13},
    {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8},
    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, 32},
}};

// Keys without a character: code 0, then this scan code.
constexpr std::array<KeyCode, 21> ExtendedKeys = {{
    {SDL_SCANCODE_UP, 72},       {SDL_SCANCODE_LEFT, 75},     {SDL_SCANCODE_RIGHT, 77},
    {SDL_SCANCODE_DOWN, 80},     {SDL_SCANCODE_HOME, 71},     {SDL_SCANCODE_END, 79},
    {SDL_SCANCODE_PAGEUP, 73},   {SDL_SCANCODE_PAGEDOWN, 81}, {SDL_SCANCODE_INSERT, 82},
    {SDL_SCANCODE_DELETE, 83},   {SDL_SCANCODE_F1, 59},       {SDL_SCANCODE_F2, 60},
    {SDL_SCANCODE_F3, 61},       {SDL_SCANCODE_F4, 62},       {SDL_SCANCODE_F5, 63},
    {SDL_SCANCODE_F6, 64},       {SDL_SCANCODE_F7, 65},       {SDL_SCANCODE_F8, 66},
    {SDL_SCANCODE_F9, 67},       {SDL_SCANCODE_F10, 68},      {SDL_SCANCODE_F12, 134},
}};

// The numeric pad without Num Lock is a second cursor block; with Num Lock
// its digits and point arrive as text.
constexpr std::array<KeyCode, 10> KeypadCursorKeys = {{
    {SDL_SCANCODE_KP_8, 72}, {SDL_SCANCODE_KP_4, 75}, {SDL_SCANCODE_KP_6, 77},
    {SDL_SCANCODE_KP_2, 80}, {SDL_SCANCODE_KP_7, 71}, {SDL_SCANCODE_KP_1, 79},
    {SDL_SCANCODE_KP_9, 73}, {SDL_SCANCODE_KP_3, 81}, {SDL_SCANCODE_KP_0, 82},
    {SDL_SCANCODE_KP_PERIOD, 83},
}};

template <std::size_t N>
std::optional<unsigned char> lookUp(const std::array<KeyCode, N>& table, SDL_Scancode scancode) {
    for (const KeyCode& entry : table) {
        if (entry.scancode == scancode) return entry.code;
    }
    return std::nullopt;
}

struct WindowKey {
    SDL_Scancode scancode;
    Uint16 modifiers;  // all of these must be held (0: none needed)
    KeyAction::Kind kind;
};

// The window's own keys. The game never needs them: Pause, Print Screen and
// the keyboard's volume keys have no key value, and the Ctrl combinations
// stand in for the volume keys on keyboards without them.
constexpr std::array<WindowKey, 11> WindowKeys = {{
    {SDL_SCANCODE_F11, 0, KeyAction::Kind::ToggleFullscreen},
    {SDL_SCANCODE_RETURN, KMOD_ALT, KeyAction::Kind::ToggleFullscreen},
    {SDL_SCANCODE_KP_ENTER, KMOD_ALT, KeyAction::Kind::ToggleFullscreen},
    {SDL_SCANCODE_PAUSE, 0, KeyAction::Kind::TogglePause},
    {SDL_SCANCODE_PRINTSCREEN, 0, KeyAction::Kind::Screenshot},
    {SDL_SCANCODE_VOLUMEUP, 0, KeyAction::Kind::VolumeUp},
    {SDL_SCANCODE_VOLUMEDOWN, 0, KeyAction::Kind::VolumeDown},
    {SDL_SCANCODE_MUTE, 0, KeyAction::Kind::Mute},
    {SDL_SCANCODE_UP, KMOD_CTRL, KeyAction::Kind::VolumeUp},
    {SDL_SCANCODE_DOWN, KMOD_CTRL, KeyAction::Kind::VolumeDown},
    {SDL_SCANCODE_M, KMOD_CTRL, KeyAction::Kind::Mute},
}};

KeyAction key(std::string value) { return {KeyAction::Kind::Key, std::move(value)}; }

KeyAction extendedKey(unsigned char scanCode) { return key(std::string{'\0', static_cast<char>(scanCode)}); }

}  // namespace

KeyAction keyDownAction(SDL_Scancode scancode, Uint16 modifiers) {
    for (const WindowKey& entry : WindowKeys) {
        if (entry.scancode == scancode && (entry.modifiers == 0 || (modifiers & entry.modifiers) != 0)) {
            return {entry.kind, {}};
        }
    }
    if (const auto code = lookUp(CharacterKeys, scancode)) return key(std::string(1, static_cast<char>(*code)));
    if (const auto code = lookUp(ExtendedKeys, scancode)) return extendedKey(*code);
    if ((modifiers & KMOD_NUM) == 0) {
        if (const auto code = lookUp(KeypadCursorKeys, scancode)) return extendedKey(*code);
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

}  // namespace media::sdl
