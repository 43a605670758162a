#include "media/input/pad.h"

#include <array>
#include <utility>

namespace media {

namespace {

using Kind = PadAction::Kind;
using namespace std::string_view_literals;

// One row a button; the table of pad buttons in docs/playing.md shows the same.
constexpr std::array<std::pair<PadButton, PadAction>, 15> Buttons = {{
    {PadButton::South, {Kind::Key, " "sv}},            // fire, leaves any wait
    {PadButton::RightShoulder, {Kind::Key, " "sv}},    // fire
    {PadButton::West, {Kind::Key, "\r"sv}},            // Enter: leaves the ending after "ENDE"
    {PadButton::North, {Kind::Key, "J"sv}},            // play again
    {PadButton::East, {Kind::Key, "N"sv}},             // do not play again
    {PadButton::Back, {Kind::Key, "\x1b"sv}},          // ESC: ends the game
    {PadButton::Start, {Kind::Pause, {}}},
    {PadButton::Guide, {Kind::Pause, {}}},
    {PadButton::DpadLeft, {Kind::Key, "\0K"sv, true}},
    {PadButton::DpadRight, {Kind::Key, "\0M"sv, true}},
    {PadButton::DpadUp, {Kind::VolumeUp, {}}},
    {PadButton::DpadDown, {Kind::VolumeDown, {}}},
    {PadButton::LeftShoulder, {Kind::Mute, {}}},
    {PadButton::LeftStick, {Kind::Nothing, {}}},
    {PadButton::RightStick, {Kind::Nothing, {}}},
}};

}  // namespace

PadAction padButtonAction(PadButton button) {
    for (const auto& [b, action] : Buttons) {
        if (b == button) return action;
    }
    return {};
}

}  // namespace media
