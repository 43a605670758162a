// The picture drawn by the CPU straight into the window's own surface and
// sent to the display in bands. For a renderer that rasterises on the CPU
// anyway, a texture upload, a stretch pass and a present cost a whole
// window of pixels each frame; here only the rows that changed are
// stretched (see SmoothStretch, which draws what the renderer drew) and
// sent again.
#pragma once

#include <span>
#include <vector>

#include "media/screen/changed_rows.h"
#include "media/screen/stretch.h"
#include "media/sdl/sdl_handles.h"

namespace media::sdl {

class SurfacePicture {
public:
    explicit SurfacePicture(SDL_Window* window);
    // Whether the window has a surface of a pixel format this draws in.
    bool ok() const { return ok_; }

    // A new picture of `size` pixels, row by row.
    void take(std::span<const Argb> pixels, Size size) { rows_.take(pixels, size); }

    // Draws the rows that changed (everything when the window's size or
    // contents changed) between black bars; returns where the picture lies.
    Rect draw();
    // A renderer drawing into the window's surface, for what goes over the
    // picture after draw().
    SDL_Renderer* renderer() const { return overlay_.get(); }
    // Something was drawn over the picture: it is sent whole, and drawn
    // afresh next time.
    void drawnOver();
    // The window's contents were lost or its size changed: everything is
    // drawn and sent again.
    void drawAllAgain() { whole_ = true; }
    // Sends what was drawn to the display.
    void show();

private:
    // Takes up the window's surface, anew after a change of size.
    SDL_Surface* windowSurface();

    SDL_Window* window_;
    bool ok_ = false;
    SDL_Surface* surface_ = nullptr;  // the window's own
    RendererHandle overlay_;          // draws into surface_
    ChangedRows rows_;
    SmoothStretch stretch_;
    bool whole_ = true;               // draw and send everything
    std::vector<SDL_Rect> bands_;     // drawn since the last show
};

}  // namespace media::sdl
