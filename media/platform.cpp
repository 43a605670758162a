/*
 * Runs the game program either on its own thread with a 1 GiB stack (ProgramThread, runProgram) or
 * on the calling thread (runProgramHere). For the length of a run, a single file-wide pointer
 * holds the backend's Platform, so that platform() can reach it from any depth. A run ends by
 * returning or by a ProgramEnd thrown through endProgram, and runToEnd turns either into a
 * ProgramEnd value. On the thread path, the constructor installs the platform and starts the
 * thread, the backend polls finished(), and join() waits, uninstalls and hands back the end.
 */
#include "media/platform.h"

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace media {

namespace {

// Null outside a run: set when a run starts, and cleared by join() or when runProgramHere returns.
Platform* installed = nullptr;

// The game's steps nest (bomb fall, ship step, laser flight, wave step, bomb
// fall, ...) as deep as play takes them; give the program thread room for
// tens of thousands of levels.
constexpr std::size_t ProgramStackBytes = std::size_t{1} << 30;

// Runs `program` to its end, however it ends.
ProgramEnd runToEnd(void (*program)()) {
    // A plain return becomes status 0 with reason "returned"; only ProgramEnd is caught here.
    try {
        program();
        return ProgramEnd{0, "returned"};
    } catch (const ProgramEnd& end) {
        return end;
    }
}

}  // namespace

struct ProgramThread::Impl {
    void (*program)() = nullptr;
    pthread_t thread{};
    bool joined = false;
    // Atomic because finished() reads it from the backend's thread while the program thread sets
    // it.
    std::atomic<bool> done{false};
    ProgramEnd end;

    static void* run(void* arg) {
        auto* self = static_cast<Impl*>(arg);
        self->end = runToEnd(self->program);
        // Set only after end is stored, so a true done means end holds the outcome.
        self->done = true;
        return nullptr;
    }
};

void endProgram(int status, std::string reason) {
    throw ProgramEnd{status, std::move(reason)};
}

Platform& platform() {
    if (installed == nullptr) {
        std::fputs("media: no platform installed\n", stderr);
        std::abort();
    }
    return *installed;
}

// The platform is installed before the thread starts, so the program's first call to platform()
// already finds it.
ProgramThread::ProgramThread(Platform& p, void (*program)()) : impl_(std::make_unique<Impl>()) {
    installed = &p;
    impl_->program = program;
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, ProgramStackBytes);
    const int failed = pthread_create(&impl_->thread, &attr, Impl::run, impl_.get());
    pthread_attr_destroy(&attr);
    if (failed != 0) {
        std::fputs("media: cannot start the program thread\n", stderr);
        std::exit(1);
    }
}

ProgramThread::~ProgramThread() { join(); }

bool ProgramThread::finished() const { return impl_->done; }

ProgramEnd ProgramThread::join() {
    // joined stops a second pthread_join, so an explicit join() followed by the destructor's
    // join() is allowed, and each call returns the same end.
    if (!impl_->joined) {
        pthread_join(impl_->thread, nullptr);
        impl_->joined = true;
        installed = nullptr;
    }
    return impl_->end;
}

ProgramEnd runProgram(Platform& p, void (*program)()) {
    ProgramThread thread(p, program);
    return thread.join();
}

// Runs on the caller's own stack, without the large ProgramStackBytes stack.
ProgramEnd runProgramHere(Platform& p, void (*program)()) {
    installed = &p;
    ProgramEnd end = runToEnd(program);
    installed = nullptr;
    return end;
}

}  // namespace media
