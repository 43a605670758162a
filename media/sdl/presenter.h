// Shows pictures in the window: the picture is scaled up by whole factors
// with nearest-neighbour sampling (see PrescaledPicture), and that is
// stretched smoothly to the 4:3 picture rectangle of the window, between
// black bars.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/screen/compose.h"
#include "media/screen/display.h"
#include "media/sdl/prescaled_picture.h"
#include "media/sdl/sdl_handles.h"

namespace media::sdl {

class Presenter {
public:
    // Creates the renderer (with vsync where the driver has it) and picks
    // the cheaper way to prescale on it. ok() tells whether that worked.
    explicit Presenter(SDL_Window* window);
    bool ok() const { return renderer_ != nullptr; }
    // The renderer's name, whether it asked for vsync, what it is drawn by
    // and the prescale way, for the present log.
    const char* rendererName() const;
    bool vsync() const;
    std::string device() const { return rendererDevice(renderer_.get()); }
    PrescaleWay prescaleWay() const { return picture_->way(); }

    // Takes a new picture from the snapshot. Returns true when it holds
    // pixels kept only for this frame (see composePicture).
    bool take(const DisplaySnapshot& snapshot);

    // Draws the current picture into the window's back buffer, between black
    // bars; returns where the picture lies. Overlays of the window's own
    // (pause, volume) are drawn after it with renderer(), then show().
    Rect draw();
    // Presents what was drawn.
    void show();
    SDL_Renderer* renderer() const { return renderer_.get(); }

    // The renderer lost its textures (device reset): make them again.
    void resetTextures();

private:
    RendererHandle renderer_;
    std::optional<PrescaledPicture> picture_;
    std::vector<Argb> pixels_;  // the composed picture, reused frame after frame
};

// Draws `picture` (when there is one) stretched to `rect` of the renderer's
// output, the rest black.
void drawStretched(SDL_Renderer* renderer, SDL_Texture* picture, Rect rect);

}  // namespace media::sdl
