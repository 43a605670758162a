// Owning handles for SDL objects.
#pragma once

#include <SDL.h>

#include <memory>

namespace media::sdl {

// One deleter type serves all four handles below; the pointer's type picks the overload that frees
// it.
struct SdlDeleter {
    void operator()(SDL_Window* w) const { SDL_DestroyWindow(w); }
    void operator()(SDL_Renderer* r) const { SDL_DestroyRenderer(r); }
    void operator()(SDL_Texture* t) const { SDL_DestroyTexture(t); }
    void operator()(SDL_GameController* c) const { SDL_GameControllerClose(c); }
};

using WindowHandle = std::unique_ptr<SDL_Window, SdlDeleter>;
using RendererHandle = std::unique_ptr<SDL_Renderer, SdlDeleter>;
using TextureHandle = std::unique_ptr<SDL_Texture, SdlDeleter>;
using GameControllerHandle = std::unique_ptr<SDL_GameController, SdlDeleter>;

// SDL_Init and SDL_Quit for one scope.
class SdlSession {
public:
    // SDL_Quit runs in the destructor even when SDL_Init failed; copying is deleted so it runs
    // once for each session.
    explicit SdlSession(Uint32 subsystems) : ok_(SDL_Init(subsystems) == 0) {}
    ~SdlSession() { SDL_Quit(); }
    SdlSession(const SdlSession&) = delete;
    SdlSession& operator=(const SdlSession&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_;
};

}  // namespace media::sdl
