// Game pads: the repeat of a held direction and the stick's threshold on a
// clock passed in, and SDL's virtual pad attached as a game controller,
// driving the pad table through the desktop's pad handling.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/input/pad.h"
#include "media/input/pad_repeat.h"
#include "media/sdl/gamepads.h"

namespace media {
namespace {

TEST(KeyRepeat, PressGivesOneAtOnceThenRepeatsAfterTheDelayAtTheRate) {
    KeyRepeat repeat({0.25, 0.04});
    EXPECT_FALSE(repeat.repeatDue(0.0)) << "nothing held";
    EXPECT_TRUE(repeat.hold(true, 1.0));
    EXPECT_FALSE(repeat.hold(true, 1.1)) << "still held is no new press";
    EXPECT_FALSE(repeat.repeatDue(1.249));
    EXPECT_TRUE(repeat.repeatDue(1.25));
    EXPECT_FALSE(repeat.repeatDue(1.25)) << "one repeat per due time";
    EXPECT_DOUBLE_EQ(*repeat.next(), 1.29);
    EXPECT_TRUE(repeat.repeatDue(1.29));
    // Asked late: one repeat, then the rate goes on from now, no burst.
    EXPECT_TRUE(repeat.repeatDue(2.0));
    EXPECT_FALSE(repeat.repeatDue(2.0));
    // 2.0 + 0.04: counted from the late ask, not stepped on from 1.29, so the repeats missed
    // between 1.29 and 2.0 are dropped.
    EXPECT_DOUBLE_EQ(*repeat.next(), 2.04);
    repeat.hold(false, 2.01);
    // Releasing at 2.01, before the repeat due at 2.04, leaves no repeat pending.
    EXPECT_FALSE(repeat.next().has_value());
    EXPECT_FALSE(repeat.repeatDue(5.0));
    EXPECT_TRUE(repeat.hold(true, 5.0)) << "a new press after the release";
}

TEST(StickDirection, TakesADirectionPastTheThresholdAndKeepsItUntilWellBack) {
    // Travel beyond the dead zone of 0.2: press at 0.6, let go below 0.44.
    struct Step {
        double value;
        int direction;
    };
    // The steps run in order on one object: 0.45 keeps a held direction, while 0.55 and 0.58 do
    // not take one, so each result depends on what the steps before left held.
    const std::vector<Step> steps = {
        {0.0, 0},   {0.15, 0},  {0.55, 0},   // inside the dead zone, then short of the threshold
        {0.61, 1},  {0.5, 1},   {0.45, 1},   // taken; resting near the edge keeps it
        {0.6, 1},   {0.43, 0},  {0.58, 0},   // let go only well back; not taken again short of the threshold
        {-0.7, -1}, {-0.3, 0},  {-1.0, -1},  // the other way alike
        {1.0, 1},                            // straight across
    };
    StickDirection stick;
    for (const Step& step : steps) EXPECT_EQ(stick.update(step.value), step.direction) << "at " << step.value;
}

}  // namespace

namespace sdl {
namespace {

// SDL's events subsystem with game controllers, and one virtual pad with
// the standard buttons and axes attached as a game controller.
class VirtualPad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(SDL_Init(SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS), 0) << SDL_GetError();
        // plug pumps once, so the pad's arrival reaches pads_ before any test step.
        plug();
    }
    void TearDown() override { SDL_Quit(); }

    void plug() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        // Typed as a game controller with the standard counts of axes and buttons, so SDL can map
        // it to the controller layout; SDL_IsGameController below checks that it did.
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "test pad";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        ASSERT_TRUE(SDL_IsGameController(index));
        joystick_ = SDL_JoystickOpen(index);
        ASSERT_NE(joystick_, nullptr);
        // The instance ID stays the same while device indices are positions in SDL's current list,
        // so deviceIndex finds the pad again by it.
        id_ = SDL_JoystickInstanceID(joystick_);
        pump(0.0);
        ASSERT_EQ(pads_.connected(), 1);
    }

    void unplug() {
        // Looked up while the joystick is still open; detaching then removes the device, and the
        // next pump hands its removal to pads_.
        const int index = deviceIndex();
        SDL_JoystickClose(joystick_);
        joystick_ = nullptr;
        ASSERT_EQ(SDL_JoystickDetachVirtual(index), 0) << SDL_GetError();
    }

    int deviceIndex() const {
        for (int i = 0; i < SDL_NumJoysticks(); ++i) {
            if (SDL_JoystickGetDeviceInstanceID(i) == id_) return i;
        }
        // The pad is no longer in SDL's list.
        return -1;
    }

    void button(SDL_GameControllerButton b, bool down) { SDL_JoystickSetVirtualButton(joystick_, b, down ? 1 : 0); }
    // x from -1 to 1 is scaled to the Sint16 axis range and truncated: 0.7 gives 22936, -1.0 gives
    // -32767.
    void stick(double x) { SDL_JoystickSetVirtualAxis(joystick_, SDL_CONTROLLER_AXIS_LEFTX, static_cast<Sint16>(x * 32767)); }

    // Hands the events so far to the pads at `now`, then the repeats due.
    std::vector<PadAction> pump(double now) {
        // Turns the virtual values set since the last pump into events, which PumpEvents then
        // queues for polling.
        SDL_JoystickUpdate();
        SDL_PumpEvents();
        std::vector<PadAction> actions;
        SDL_Event event;
        while (SDL_PollEvent(&event)) pads_.handle(event, now, actions);
        pads_.repeat(now, actions);
        return actions;
    }

    static std::vector<std::string> keys(const std::vector<PadAction>& actions) {
        std::vector<std::string> out;
        // Actions that are not keys show as "(window)", so a comparison with a list of keys fails
        // on them instead of passing.
        for (const PadAction& a : actions) out.emplace_back(a.kind == PadAction::Kind::Key ? a.key : "(window)");
        return out;
    }

    // The same timing as the KeyRepeat test: repeats begin 0.25 s after a press and come every
    // 0.04 s.
    Gamepads pads_{RepeatTiming{0.25, 0.04}};
    SDL_Joystick* joystick_ = nullptr;
    SDL_JoystickID id_ = -1;
};

// Built with an explicit length of 2, since each begins with a zero byte at which a plain C string
// would end.
const std::string Left("\0K", 2), Right("\0M", 2);

TEST_F(VirtualPad, EveryButtonDoesWhatThePadTableSays) {
    struct Case {
        SDL_GameControllerButton button;
        PadAction expected;
    };
    using Kind = PadAction::Kind;
    const std::vector<Case> cases = {
        {SDL_CONTROLLER_BUTTON_A, {Kind::Key, " "}},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, {Kind::Key, " "}},
        {SDL_CONTROLLER_BUTTON_X, {Kind::Key, "\r"}},
        {SDL_CONTROLLER_BUTTON_Y, {Kind::Key, "J"}},
        {SDL_CONTROLLER_BUTTON_B, {Kind::Key, "N"}},
        {SDL_CONTROLLER_BUTTON_BACK, {Kind::Key, "\x1b"}},
        {SDL_CONTROLLER_BUTTON_START, {Kind::Pause, {}}},
        {SDL_CONTROLLER_BUTTON_GUIDE, {Kind::Pause, {}}},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, {Kind::VolumeUp, {}}},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, {Kind::VolumeDown, {}}},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, {Kind::Mute, {}}},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, {Kind::Key, Left, true}},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, {Kind::Key, Right, true}},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, {}},
    };
    for (const Case& c : cases) {
        const char* name = SDL_GameControllerGetStringForButton(c.button);
        button(c.button, true);
        // A press at 1.0 and a release at 1.01, well inside the 0.25 s delay, so neither pump can
        // hold a repeat.
        const std::vector<PadAction> pressed = pump(1.0);
        button(c.button, false);
        const std::vector<PadAction> released = pump(1.01);
        if (c.expected.kind == Kind::Nothing) {
            EXPECT_TRUE(pressed.empty()) << name;
        } else {
            ASSERT_EQ(pressed.size(), 1u) << name;
            EXPECT_EQ(pressed[0], c.expected) << name;
        }
        EXPECT_TRUE(released.empty()) << name << ": a release gives nothing";
    }
}

TEST_F(VirtualPad, HeldDpadRepeatsAsAHeldArrowKey) {
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_EQ(keys(pump(10.0)), std::vector<std::string>{Left});
    EXPECT_TRUE(pump(10.2).empty()) << "no repeat before the delay";
    // 10.0 + 0.25: the first repeat.
    EXPECT_EQ(keys(pump(10.25)), std::vector<std::string>{Left});
    EXPECT_TRUE(pump(10.28).empty());
    EXPECT_EQ(keys(pump(10.29)), std::vector<std::string>{Left});
    // 10.29 + 0.04: one repeat per rate step when asked on time.
    EXPECT_EQ(keys(pump(10.33)), std::vector<std::string>{Left});
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
    // Released at 10.34, just after the repeat due at 10.37 would come, so nothing is left.
    EXPECT_TRUE(pump(10.34).empty());
    EXPECT_TRUE(pump(11.0).empty()) << "released: no more repeats";
    EXPECT_FALSE(pads_.nextRepeat().has_value());
}

TEST_F(VirtualPad, StickSteersPastTheThresholdAndStopsWellBack) {
    stick(0.4);
    // 0.4 is beyond the dead zone but short of the 0.6 threshold.
    EXPECT_TRUE(pump(1.0).empty()) << "short of the threshold";
    stick(0.7);
    EXPECT_EQ(keys(pump(1.1)), std::vector<std::string>{Right});
    // 0.5 is still above the let-go line of 0.44, and at 1.35 the first repeat of the press at 1.1
    // falls due (1.1 + 0.25).
    stick(0.5);
    EXPECT_EQ(keys(pump(1.35)), std::vector<std::string>{Right}) << "resting near the edge: still held, repeating";
    // 0.1 is below 0.44, so the direction is let go.
    stick(0.1);
    EXPECT_TRUE(pump(1.4).empty());
    EXPECT_TRUE(pump(2.0).empty()) << "back in the middle: let go";
    stick(-1.0);
    EXPECT_EQ(keys(pump(2.1)), std::vector<std::string>{Left});
    // The d-pad and the stick hold the same direction: one press, not two.
    button(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
    EXPECT_TRUE(pump(2.2).empty());
    stick(0.0);
    // With the stick back in the middle, the d-pad still holds Left, so the repeat of the stick's
    // press at 2.1 falls due at 2.1 + 0.25 = 2.35.
    EXPECT_TRUE(pump(2.3).empty());
    EXPECT_EQ(keys(pump(2.35)), std::vector<std::string>{Left}) << "the d-pad still holds it";
}

TEST_F(VirtualPad, UnplugWhileHeldLeavesNothingHeldAndAPadPluggedInLaterWorks) {
    button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
    EXPECT_EQ(keys(pump(1.0)), std::vector<std::string>{Right});
    unplug();
    // Held on, the pad would give repeats due from 1.25 here; after the unplug it gives none.
    EXPECT_TRUE(pump(1.5).empty());
    EXPECT_EQ(pads_.connected(), 0);
    EXPECT_FALSE(pads_.nextRepeat().has_value());
    EXPECT_TRUE(pump(3.0).empty());

    // plug asserts that connected() is 1 again, so a pad plugged in after a removal is taken in.
    plug();
    button(SDL_CONTROLLER_BUTTON_A, true);
    EXPECT_EQ(keys(pump(4.0)), std::vector<std::string>{" "});
}

}  // namespace
}  // namespace sdl
}  // namespace media
