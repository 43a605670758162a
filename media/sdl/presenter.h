// Shows pictures in the window: the picture is uploaded at its own size,
// scaled up by whole factors with nearest-neighbour sampling into a
// prescaled texture, and that is stretched smoothly to the 4:3 picture
// rectangle of the window, between black bars.
#pragma once

#include <vector>

#include "media/screen/compose.h"
#include "media/screen/display.h"
#include "media/sdl/sdl_handles.h"

namespace media::sdl {

class Presenter {
public:
    // Creates the renderer (with vsync where the driver has it). ok() tells
    // whether that worked.
    explicit Presenter(SDL_Window* window);
    bool ok() const { return renderer_ != nullptr; }
    // The renderer's name and whether it asked for vsync, for the present log.
    const char* rendererName() const;
    bool vsync() const;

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
    bool ensureTextures();

    RendererHandle renderer_;
    TextureHandle picture_;    // the picture at its own size
    TextureHandle prescaled_;  // the picture times whole factors
    Size pictureSize_;
    Size prescaledSize_;
    std::vector<Argb> pixels_;
};

}  // namespace media::sdl
