// The seam between the platform-free media core and a backend (the desktop
// window with its audio device, or the headless runner). The core calls these
// hooks from the program thread; a backend never calls game code.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "media/media.h"

namespace media {

// How a program run ended. endProgram (media.h) throws it from any depth of
// the program thread: the farewell (status 0), the fatal stop (status 1), a
// closed window (status 0) and the headless runner's stop conditions. Only
// runProgram catches it.
struct ProgramEnd {
    int status = 0;
    std::string reason;  // "farewell", "fatal: MESSAGE", "poll", "time", "closed"
};

class Platform {
public:
    virtual ~Platform() = default;

    // The virtual clock has moved on to `now` seconds. The desktop sleeps
    // while the virtual clock is ahead of the real one; the headless backend
    // runs the sound player up to `now`, delivers timed keys and may stop the
    // run (by throwing ProgramEnd through endProgram).
    virtual void advanceTo(double now) = 0;

    // Called just before the n-th pollKey of the run (n counts from 1).
    virtual void beforePoll(std::uint64_t n) = 0;

    // Blocks until done() holds; only the sound player's progress can make it
    // true. Returns the virtual time at which it held (the desktop: the real
    // time, the headless backend: the sound tick at which it held).
    virtual double waitForSound(double now, const std::function<bool()>& done) = 0;

    // The sound queue has become active at virtual time `now`: the player's
    // first tick is one sound tick later.
    virtual void soundStarted(double now) = 0;

    // All sound stopped at once (zero-length tone, program end, fatal error).
    virtual void soundStopped() = 0;

    // The fatal report is on the screen in use. The desktop shows it and
    // waits for a key or the window's close; the headless backend returns.
    virtual void fatalShown(std::string_view message) = 0;
};

// Runs `program` with `platform` installed on a thread whose stack allows
// very deep nesting of the game's steps. The backend's own thread goes on
// (the desktop runs its window there) until finished() and then calls join().
class ProgramThread {
public:
    ProgramThread(Platform& platform, void (*program)());
    ~ProgramThread();  // joins
    ProgramThread(const ProgramThread&) = delete;
    ProgramThread& operator=(const ProgramThread&) = delete;

    bool finished() const;
    // Waits for the program's end; returns how it ended.
    ProgramEnd join();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Installs `platform`, runs `program` on a ProgramThread and waits for it.
ProgramEnd runProgram(Platform& platform, void (*program)());

// Installs `platform` and runs `program` on the calling thread (the page's
// only one, where every wait yields to the browser).
ProgramEnd runProgramHere(Platform& platform, void (*program)());

// The installed platform (valid inside runProgram).
Platform& platform();

}  // namespace media
