/*
 * Works one SDL virtual game controller from text lines read from a named pipe on a background
 * thread. The constructor starts the reader, which opens the pipe, polls it, splits what arrives
 * into lines and hands each to perform(), which parses a verb, a name and a value. perform() calls
 * plug() or unplug() to attach and detach the virtual device, or sets buttons and axes on the open
 * pad. The destructor raises stop_, joins the reader, which notices within one 50 ms poll, and
 * only then unplugs, so pad_ is never used by two threads at once.
 */
#include "media/sdl/virtual_pad.h"

#include <SDL.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace media::sdl {

std::unique_ptr<VirtualPadScript> VirtualPadScript::fromEnvironment() {
    const char* path = std::getenv("ORANGER_VIRTUAL_PAD");
    // An empty value is treated like an unset variable.
    if (path == nullptr || path[0] == '\0') return nullptr;
    return std::make_unique<VirtualPadScript>(path);
}

// reader_ is declared after path_ and stop_, so both exist before run() starts on the new thread.
VirtualPadScript::VirtualPadScript(std::string path) : path_(std::move(path)), reader_([this] { run(); }) {}

VirtualPadScript::~VirtualPadScript() {
    stop_ = true;
    // Joining first means the reader no longer touches pad_ when unplug() runs here.
    reader_.join();
    unplug();
}

// Reads lines as they come; looks every 50 ms whether to stop. The pipe is
// opened for writing too, so that it never reads as ended between writers.
void VirtualPadScript::run() {
    // Non-blocking so that opening does not wait for a writer to appear.
    const int fd = open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        std::fprintf(stderr, "oranger: cannot read the virtual pad's pipe %s\n", path_.c_str());
        return;
    }
    std::string pending;
    while (!stop_) {
        pollfd ready{fd, POLLIN, 0};
        // Timeouts and poll errors both just loop back to the stop_ check.
        if (poll(&ready, 1, 50) <= 0) continue;
        char buffer[256];
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // With O_NONBLOCK a read may find nothing; that is ignored, not treated as end of input.
        if (n <= 0) continue;
        pending.append(buffer, static_cast<std::size_t>(n));
        // Each complete line is performed and erased with its newline; a partial line stays in
        // pending until the rest arrives.
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            perform(std::string_view(pending).substr(0, end));
        }
    }
    close(fd);
}

void VirtualPadScript::perform(std::string_view line) {
    std::istringstream words{std::string(line)};
    std::string verb, name;
    double value = 0;
    // Missing words leave verb and name empty and value 0, so a blank line does nothing.
    words >> verb >> name >> value;
    if (verb == "plug") {
        plug();
    } else if (verb == "unplug") {
        unplug();
    } else if (pad_ != nullptr && (verb == "press" || verb == "release")) {
        const SDL_GameControllerButton button = SDL_GameControllerGetButtonFromString(name.c_str());
        SDL_JoystickSetVirtualButton(pad_, button, verb == "press" ? SDL_PRESSED : SDL_RELEASED);
    } else if (pad_ != nullptr && verb == "axis") {
        const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name.c_str());
        // Scales -1..1 onto the axis range, e.g. 0.5 gives 16383 after truncation.
        SDL_JoystickSetVirtualAxis(pad_, axis, static_cast<Sint16>(value * SDL_JOYSTICK_AXIS_MAX));
    }
}

// A pad with the standard buttons and axes, which SDL maps as a game
// controller in the order of its own button and axis names.
void VirtualPadScript::plug() {
    // Plugging an already plugged pad is a no-op.
    if (pad_ != nullptr) return;
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Virtual pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    // If attaching fails, pad_ stays null and press, release and axis lines are ignored.
    if (index >= 0) pad_ = SDL_JoystickOpen(index);
}

void VirtualPadScript::unplug() {
    if (pad_ == nullptr) return;
    // The instance ID is read before closing, while the handle is still valid.
    const SDL_JoystickID id = SDL_JoystickInstanceID(pad_);
    SDL_JoystickClose(pad_);
    pad_ = nullptr;
    // Detaching needs a device index, so the list is searched for the closed pad's instance ID.
    for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
    }
}

}  // namespace media::sdl
