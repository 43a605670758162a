/*
 * Tests for keyDownAction and WindowKeysHeld. keyDownAction maps a scancode and its modifiers to
 * one of three results: a key value for the game, one of the window's own actions, or nothing when
 * the key arrives as text or does nothing. WindowKeysHeld is fed a keyboard's press, repeat and
 * release events in order. It decides whether the window acts on each key going down, using the
 * action keyDownAction gives at that moment.
 */
#include "media/sdl/keymap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace media::sdl {
namespace {

using Kind = KeyAction::Kind;

// Builds the two-byte value: a NUL followed by the code. It uses a brace list because building
// from a C string would stop at the NUL and lose both bytes.
std::string ext(int scanCode) { return std::string{'\0', static_cast<char>(scanCode)}; }

struct KeyDownCase {
    const char* name;
    SDL_Scancode scancode;
    Uint16 modifiers;
    KeyAction expected;
};

TEST(KeyDown, GivesTheKeyValuesOfTheKeyboardBuffer) {
    const KeyAction fullscreen{Kind::ToggleFullscreen, {}};
    const KeyAction nothing{};
    const auto key = [](std::string v) { return KeyAction{Kind::Key, std::move(v)}; };
    // The table fixes these rules: with Num Lock off the keypad keys give the same values as the
    // arrows and the Home group, and with it on they give nothing, so the digit arrives as text.
    // Shift does not change Space. F11 and Alt or AltGr with either Enter toggle fullscreen. Ctrl
    // turns only Up, Down and M into volume keys, so Ctrl+Left still steers.
    const std::vector<KeyDownCase> cases = {
        {"Enter", SDL_SCANCODE_RETURN, KMOD_NONE, key("\r")},
        {"keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_NUM, key("\r")},
        {"Esc", SDL_SCANCODE_ESCAPE, KMOD_NONE, key("\x1b")},
        {"Backspace", SDL_SCANCODE_BACKSPACE, KMOD_NONE, key("\b")},
        {"Tab", SDL_SCANCODE_TAB, KMOD_NONE, key("\t")},
        {"Space", SDL_SCANCODE_SPACE, KMOD_NONE, key(" ")},
        {"Space with Shift", SDL_SCANCODE_SPACE, KMOD_LSHIFT, key(" ")},
        {"Up", SDL_SCANCODE_UP, KMOD_NONE, key(ext(72))},
        {"Left", SDL_SCANCODE_LEFT, KMOD_NONE, key(ext(75))},
        {"Right", SDL_SCANCODE_RIGHT, KMOD_NUM, key(ext(77))},
        {"Down", SDL_SCANCODE_DOWN, KMOD_NONE, key(ext(80))},
        {"Home", SDL_SCANCODE_HOME, KMOD_NONE, key(ext(71))},
        {"End", SDL_SCANCODE_END, KMOD_NONE, key(ext(79))},
        {"Page Up", SDL_SCANCODE_PAGEUP, KMOD_NONE, key(ext(73))},
        {"Page Down", SDL_SCANCODE_PAGEDOWN, KMOD_NONE, key(ext(81))},
        {"Insert", SDL_SCANCODE_INSERT, KMOD_NONE, key(ext(82))},
        {"Delete", SDL_SCANCODE_DELETE, KMOD_NONE, key(ext(83))},
        {"F1", SDL_SCANCODE_F1, KMOD_NONE, key(ext(59))},
        {"F5", SDL_SCANCODE_F5, KMOD_NONE, key(ext(63))},
        {"F10", SDL_SCANCODE_F10, KMOD_NONE, key(ext(68))},
        {"F12", SDL_SCANCODE_F12, KMOD_NONE, key(ext(134))},
        {"keypad 4 without Num Lock", SDL_SCANCODE_KP_4, KMOD_NONE, key(ext(75))},
        {"keypad 6 without Num Lock", SDL_SCANCODE_KP_6, KMOD_NONE, key(ext(77))},
        {"keypad 8 without Num Lock", SDL_SCANCODE_KP_8, KMOD_NONE, key(ext(72))},
        {"keypad 2 without Num Lock", SDL_SCANCODE_KP_2, KMOD_NONE, key(ext(80))},
        {"keypad 7 without Num Lock", SDL_SCANCODE_KP_7, KMOD_NONE, key(ext(71))},
        {"keypad 3 without Num Lock", SDL_SCANCODE_KP_3, KMOD_NONE, key(ext(81))},
        {"keypad point without Num Lock", SDL_SCANCODE_KP_PERIOD, KMOD_NONE, key(ext(83))},
        {"keypad 4 with Num Lock types a digit", SDL_SCANCODE_KP_4, KMOD_NUM, nothing},
        {"a letter arrives as text", SDL_SCANCODE_A, KMOD_NONE, nothing},
        {"a digit arrives as text", SDL_SCANCODE_1, KMOD_LSHIFT, nothing},
        {"Shift alone", SDL_SCANCODE_LSHIFT, KMOD_LSHIFT, nothing},
        {"F11", SDL_SCANCODE_F11, KMOD_NONE, fullscreen},
        {"Alt+Enter", SDL_SCANCODE_RETURN, KMOD_LALT, fullscreen},
        {"AltGr+Enter", SDL_SCANCODE_RETURN, KMOD_RALT, fullscreen},
        {"Alt+keypad Enter", SDL_SCANCODE_KP_ENTER, KMOD_LALT, fullscreen},
        // The window's own keys never give a key value.
        {"Pause", SDL_SCANCODE_PAUSE, KMOD_NONE, {Kind::TogglePause, {}}},
        {"Print Screen", SDL_SCANCODE_PRINTSCREEN, KMOD_NONE, {Kind::Screenshot, {}}},
        {"volume up key", SDL_SCANCODE_VOLUMEUP, KMOD_NONE, {Kind::VolumeUp, {}}},
        {"volume down key", SDL_SCANCODE_VOLUMEDOWN, KMOD_NONE, {Kind::VolumeDown, {}}},
        {"mute key", SDL_SCANCODE_MUTE, KMOD_NONE, {Kind::Mute, {}}},
        {"Ctrl+Up", SDL_SCANCODE_UP, KMOD_LCTRL, {Kind::VolumeUp, {}}},
        {"Ctrl+Down", SDL_SCANCODE_DOWN, KMOD_RCTRL, {Kind::VolumeDown, {}}},
        {"Ctrl+M", SDL_SCANCODE_M, KMOD_LCTRL, {Kind::Mute, {}}},
        {"Ctrl+Left still steers", SDL_SCANCODE_LEFT, KMOD_LCTRL, key(ext(75))},
    };
    // Kind and value are checked separately, so a failure shows which of the two differs, labelled
    // by the case's name.
    for (const KeyDownCase& c : cases) {
        const KeyAction got = keyDownAction(c.scancode, c.modifiers);
        EXPECT_EQ(got.kind, c.expected.kind) << c.name;
        EXPECT_EQ(got.value, c.expected.value) << c.name;
    }
}

TEST(WindowKeysHeld, KeepsAWindowKeysRepeatsFromTheGameUntilItIsLetGo) {
    enum class Event { Press, Repeat, Release };
    // One keyboard's events in order; `acted`: whether the window acts on a
    // key going down as keyDownAction says (unused for a release).
    struct Step {
        const char* name;
        Event event;
        SDL_Scancode scancode;
        Uint16 modifiers;
        bool acted;
    };
    // Read in order: once a key goes down as a window key, its repeats stop acting as soon as the
    // modifier is let go, until that key is released. Down pressed with Ctrl stays in that state
    // while Ctrl+M comes and goes. After Down is released, a plain Down acts again and so do its
    // repeats.
    const std::vector<Step> steps = {
        {"Alt+Enter", Event::Press, SDL_SCANCODE_RETURN, KMOD_LALT, true},
        {"its repeat with Alt held", Event::Repeat, SDL_SCANCODE_RETURN, KMOD_LALT, true},
        {"its repeat once Alt is let go", Event::Repeat, SDL_SCANCODE_RETURN, KMOD_NONE, false},
        {"Enter let go", Event::Release, SDL_SCANCODE_RETURN, KMOD_NONE, false},
        {"Enter", Event::Press, SDL_SCANCODE_RETURN, KMOD_NONE, true},
        {"Enter held on", Event::Repeat, SDL_SCANCODE_RETURN, KMOD_NONE, true},
        {"Ctrl+Down", Event::Press, SDL_SCANCODE_DOWN, KMOD_LCTRL, true},
        {"its repeat with Ctrl held", Event::Repeat, SDL_SCANCODE_DOWN, KMOD_LCTRL, true},
        {"its repeat once Ctrl is let go", Event::Repeat, SDL_SCANCODE_DOWN, KMOD_NONE, false},
        {"Ctrl+M", Event::Press, SDL_SCANCODE_M, KMOD_LCTRL, true},
        {"its repeat once Ctrl is let go", Event::Repeat, SDL_SCANCODE_M, KMOD_NONE, false},
        {"Down, still held through another key", Event::Repeat, SDL_SCANCODE_DOWN, KMOD_NONE, false},
        {"Down let go", Event::Release, SDL_SCANCODE_DOWN, KMOD_NONE, false},
        {"Down", Event::Press, SDL_SCANCODE_DOWN, KMOD_NONE, true},
        {"Down held on", Event::Repeat, SDL_SCANCODE_DOWN, KMOD_NONE, true},
    };
    // One tracker across all steps, because each step depends on the presses and releases before
    // it.
    WindowKeysHeld held;
    for (const Step& step : steps) {
        if (step.event == Event::Release) {
            // A release gives no result to check; it only ends what the tracker holds for that
            // scancode.
            held.keyUp(step.scancode);
        } else {
            const bool repeat = step.event == Event::Repeat;
            // The action is worked out from the modifiers at this event, so a repeat whose
            // modifier has been let go is passed as a plain key, and the tracker still decides
            // whether to act on it.
            EXPECT_EQ(held.keyDown(step.scancode, keyDownAction(step.scancode, step.modifiers), repeat), step.acted)
                << step.name;
        }
    }
}

}  // namespace
}  // namespace media::sdl
