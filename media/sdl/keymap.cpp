/*
 * Translates SDL scan codes into the shared key table's names and asks that table what a key press
 * means. It also filters key repeats for the window. keyDownAction folds SDL's modifier state into
 * alt, ctrl and num-lock flags before the lookup. WindowKeysHeld records, at each first press,
 * whether that press was a window action, and consults the record on repeats until keyUp clears
 * it.
 */
#include "media/sdl/keymap.h"

#include <array>
#include <string_view>

namespace media::sdl {

namespace {

struct KeyName {
    SDL_Scancode scancode;
    std::string_view code;
};

// The keys that mean something to the game or the window.
constexpr std::array<KeyName, 44> KeyNames = {{
    {SDL_SCANCODE_RETURN, "Enter"},       {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
    {SDL_SCANCODE_ESCAPE, "Escape"},      {SDL_SCANCODE_BACKSPACE, "Backspace"},
    {SDL_SCANCODE_TAB, "Tab"},            {SDL_SCANCODE_SPACE, "Space"},
    {SDL_SCANCODE_UP, "ArrowUp"},         {SDL_SCANCODE_LEFT, "ArrowLeft"},
    {SDL_SCANCODE_RIGHT, "ArrowRight"},   {SDL_SCANCODE_DOWN, "ArrowDown"},
    {SDL_SCANCODE_HOME, "Home"},          {SDL_SCANCODE_END, "End"},
    {SDL_SCANCODE_PAGEUP, "PageUp"},      {SDL_SCANCODE_PAGEDOWN, "PageDown"},
    {SDL_SCANCODE_INSERT, "Insert"},      {SDL_SCANCODE_DELETE, "Delete"},
    {SDL_SCANCODE_F1, "F1"},              {SDL_SCANCODE_F2, "F2"},
    {SDL_SCANCODE_F3, "F3"},              {SDL_SCANCODE_F4, "F4"},
    {SDL_SCANCODE_F5, "F5"},              {SDL_SCANCODE_F6, "F6"},
    {SDL_SCANCODE_F7, "F7"},              {SDL_SCANCODE_F8, "F8"},
    {SDL_SCANCODE_F9, "F9"},              {SDL_SCANCODE_F10, "F10"},
    {SDL_SCANCODE_F11, "F11"},            {SDL_SCANCODE_F12, "F12"},
    {SDL_SCANCODE_KP_8, "Numpad8"},       {SDL_SCANCODE_KP_4, "Numpad4"},
    {SDL_SCANCODE_KP_6, "Numpad6"},       {SDL_SCANCODE_KP_2, "Numpad2"},
    {SDL_SCANCODE_KP_7, "Numpad7"},       {SDL_SCANCODE_KP_1, "Numpad1"},
    {SDL_SCANCODE_KP_9, "Numpad9"},       {SDL_SCANCODE_KP_3, "Numpad3"},
    {SDL_SCANCODE_KP_0, "Numpad0"},       {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    {SDL_SCANCODE_PAUSE, "Pause"},        {SDL_SCANCODE_PRINTSCREEN, "PrintScreen"},
    {SDL_SCANCODE_VOLUMEUP, "AudioVolumeUp"}, {SDL_SCANCODE_VOLUMEDOWN, "AudioVolumeDown"},
    {SDL_SCANCODE_MUTE, "AudioVolumeMute"},   {SDL_SCANCODE_M, "KeyM"},
}};

// A linear search over the 44 entries of the table.
std::string_view keyName(SDL_Scancode scancode) {
    for (const KeyName& entry : KeyNames) {
        if (entry.scancode == scancode) return entry.code;
    }
    return {};
}

}  // namespace

KeyAction keyDownAction(SDL_Scancode scancode, Uint16 modifiers) {
    // KMOD_ALT and KMOD_CTRL each cover the left and right keys, so either side counts.
    return media::keyDownAction(keyName(scancode), {.alt = (modifiers & KMOD_ALT) != 0,
                                                    .ctrl = (modifiers & KMOD_CTRL) != 0,
                                                    .numLock = (modifiers & KMOD_NUM) != 0});
}

bool WindowKeysHeld::keyDown(SDL_Scancode scancode, const KeyAction& action, bool repeat) {
    // A window action is any result that is neither Nothing nor a key value for the game.
    const bool windowAction = action.kind != KeyAction::Kind::Nothing && action.kind != KeyAction::Kind::Key;
    if (!repeat) {
        // A first press is always acted on, and its scan code is marked when that press was a
        // window action.
        held_.set(scancode, windowAction);
        return true;
    }
    // Trace: Alt+Enter marks Enter; Alt is let go while Enter repeats as a plain Key, so the
    // repeat is refused. A repeat with Alt still down is again a window action and passes.
    return windowAction || !held_.test(scancode);
}

}  // namespace media::sdl
