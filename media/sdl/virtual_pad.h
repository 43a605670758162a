// A pad for the tests of the real window, worked from outside the program:
// when ORANGER_VIRTUAL_PAD names a pipe, each line written to it works one
// virtual game pad, which the program sees as it would a real one:
//
//   plug | unplug                 connect or remove the pad
//   press BUTTON | release BUTTON SDL's button names: a, b, x, y, back,
//                                 guide, start, leftshoulder, dpleft, ...
//   axis AXIS VALUE               SDL's axis names (leftx, ...), -1 to 1
//
// Without the variable nothing of this exists.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

struct _SDL_Joystick;

namespace media::sdl {

class VirtualPadScript {
public:
    // Nothing unless ORANGER_VIRTUAL_PAD is set; needs SDL's game
    // controller subsystem.
    static std::unique_ptr<VirtualPadScript> fromEnvironment();

    explicit VirtualPadScript(std::string path);
    ~VirtualPadScript();
    VirtualPadScript(const VirtualPadScript&) = delete;
    VirtualPadScript& operator=(const VirtualPadScript&) = delete;

private:
    void run();
    void perform(std::string_view line);
    void plug();
    void unplug();

    std::string path_;
    std::atomic<bool> stop_{false};
    _SDL_Joystick* pad_ = nullptr;  // the plugged-in pad, used by the reader only
    std::thread reader_;
};

}  // namespace media::sdl
