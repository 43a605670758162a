/*
 * Turns SDL game controller events into pad actions for the game. handle sends device-added and
 * device-removed events to the pads_ map, which is keyed by joystick instance id. Mapped buttons
 * go through the Buttons table to padButtonAction. The left and right d-pad buttons and the left
 * stick's x axis instead go through steer, which feeds each direction's KeyRepeat. Between events,
 * repeat and nextRepeat poll those same repeats, so the caller can emit held directions and knows
 * when to wake next.
 */
#include "media/sdl/gamepads.h"

#include <algorithm>
#include <array>
#include <utility>

namespace media::sdl {

namespace {

// SDL's buttons by their place on the standard layout.
constexpr std::array<std::pair<SDL_GameControllerButton, PadButton>, 15> Buttons = {{
    {SDL_CONTROLLER_BUTTON_A, PadButton::South},
    {SDL_CONTROLLER_BUTTON_B, PadButton::East},
    {SDL_CONTROLLER_BUTTON_X, PadButton::West},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::North},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_GUIDE, PadButton::Guide},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
}};

// A linear search over the 15 table entries; any button not in the table gives nullopt, and handle
// then ignores the event.
std::optional<PadButton> padButton(Uint8 button) {
    for (const auto& [sdlButton, padButton] : Buttons) {
        if (sdlButton == button) return padButton;
    }
    return std::nullopt;
}

// SDL axis values run from -32768 to 32767, so dividing by 32767 maps full right to 1.0 and full
// left to about -1.00003.
constexpr double AxisFull = 32767.0;

}  // namespace

void Gamepads::added(int deviceIndex) {
    GameControllerHandle controller(SDL_GameControllerOpen(deviceIndex));
    if (!controller) return;
    // The added event carries a device index, but later button, axis and removed events carry the
    // joystick instance id, so the map is keyed by the instance id.
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller.get()));
    // A second added event for a pad already open keeps the existing entry and its held state; the
    // controller opened here is dropped.
    if (pads_.contains(id)) return;  // already open
    // Each direction starts unheld, with its own KeyRepeat built from the shared timing.
    pads_.insert_or_assign(id, Pad{std::move(controller), {}, {PadButton::DpadLeft, KeyRepeat(timing_)},
                                   {PadButton::DpadRight, KeyRepeat(timing_)}});
}

// A direction is held while its d-pad button or the stick holds it.
void Gamepads::steer(Pad& pad, double now, std::vector<PadAction>& actions) {
    for (Direction* direction : {&pad.left, &pad.right}) {
        // The stick's direction() is compared with -1 for left and 1 for right.
        const int side = direction == &pad.left ? -1 : 1;
        // Either source keeps a direction held, so letting go of the d-pad while the stick still
        // points that way does not release it.
        const bool held = direction->dpad || pad.stick.direction() == side;
        // Both directions are updated on every call, so one stick event that swings from left to
        // right releases left and presses right together.
        if (direction->repeat.hold(held, now)) actions.push_back(padButtonAction(direction->button));
    }
}

void Gamepads::handle(const SDL_Event& event, double now, std::vector<PadAction>& actions) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        added(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Whatever the pad held goes with it.
        pads_.erase(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const auto pad = pads_.find(event.cbutton.which);
        const std::optional<PadButton> button = padButton(event.cbutton.button);
        // Events from pads that are not open, or from unmapped buttons, are dropped.
        if (pad == pads_.end() || !button) break;
        const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
        // Only left and right repeat; every other button acts once on its press, and its release
        // gives nothing.
        if (*button == PadButton::DpadLeft || *button == PadButton::DpadRight) {
            (*button == PadButton::DpadLeft ? pad->second.left : pad->second.right).dpad = down;
            steer(pad->second, now, actions);
        } else if (down) {
            const PadAction action = padButtonAction(*button);
            if (action.kind != PadAction::Kind::Nothing) actions.push_back(action);
        }
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const auto pad = pads_.find(event.caxis.which);
        // Only the left stick's horizontal axis steers; every other axis, triggers included, is
        // ignored.
        if (pad == pads_.end() || event.caxis.axis != SDL_CONTROLLER_AXIS_LEFTX) break;
        pad->second.stick.update(event.caxis.value / AxisFull);
        steer(pad->second, now, actions);
        break;
    }
    default:
        break;
    }
}

// Every pad is walked, so two pads holding the same direction each emit their own repeats.
void Gamepads::repeat(double now, std::vector<PadAction>& actions) {
    for (auto& [id, pad] : pads_) {
        for (Direction* direction : {&pad.left, &pad.right}) {
            if (direction->repeat.repeatDue(now)) actions.push_back(padButtonAction(direction->button));
        }
    }
}

std::optional<double> Gamepads::nextRepeat() const {
    std::optional<double> next;
    for (const auto& [id, pad] : pads_) {
        for (const Direction* direction : {&pad.left, &pad.right}) {
            // Keeps the earliest due time over all directions of all pads: times due at 2.10 and
            // 2.05 give 2.05; the result stays nullopt when no repeat is pending.
            if (const auto due = direction->repeat.next()) next = next ? std::min(*next, *due) : *due;
        }
    }
    return next;
}

}  // namespace media::sdl
