// Shows pictures in the window: the picture is scaled up by whole factors
// with nearest-neighbour sampling, and that is stretched smoothly to the 4:3
// picture rectangle of the window, between black bars. Where the renderer
// draws on the CPU, both steps are done straight into the window's surface
// (see SurfacePicture); elsewhere by the renderer (see PrescaledPicture).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "media/screen/compose.h"
#include "media/screen/display.h"
#include "media/sdl/prescaled_picture.h"
#include "media/sdl/sdl_handles.h"
#include "media/sdl/surface_picture.h"

namespace media::sdl {

class Presenter {
public:
    // Creates the renderer (with vsync where the driver has it) and picks
    // the cheapest way to draw by what it says draws it. ok() tells whether
    // that worked.
    explicit Presenter(SDL_Window* window);
    bool ok() const { return renderer_ != nullptr || surface_.has_value(); }
    // The renderer's name ("surface" for the window's surface), whether it
    // asked for vsync, what it is drawn by and the way of drawing ("surface",
    // or the prescale's "cpu" or "gpu"), for the present log.
    const char* rendererName() const;
    bool vsync() const;
    const std::string& device() const { return device_; }
    const char* way() const;

    // Takes a new picture from the snapshot. Returns true when it holds
    // pixels kept only for this frame (see composePicture).
    bool take(const DisplaySnapshot& snapshot);

    // Draws the current picture into the window's back buffer, between black
    // bars; returns where the picture lies. Overlays of the window's own
    // (pause, volume) are drawn after it with renderer(), followed by
    // drawnOver() when they drew anything, then show().
    Rect draw();
    SDL_Renderer* renderer() const;
    void drawnOver();
    // Presents what was drawn.
    void show();

    // The window's contents may be lost (it was exposed or resized): the
    // next draw() draws everything anew.
    void drawAllAgain();
    // The renderer lost its textures (device reset): make them again.
    void resetTextures();

private:
    RendererHandle renderer_;
    std::string device_;
    std::optional<PrescaledPicture> picture_;
    std::optional<SurfacePicture> surface_;
    std::vector<Argb> pixels_;  // the composed picture, reused frame after frame
};

// Draws `picture` (when there is one) stretched to `rect` of the renderer's
// output, the rest black.
void drawStretched(SDL_Renderer* renderer, SDL_Texture* picture, Rect rect);

}  // namespace media::sdl
