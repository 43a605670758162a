// The picture scaled up by whole factors with nearest-neighbour sampling,
// held in a texture for the window's last, smooth stretch. Two ways give the
// same pixels: on the CPU straight into a streaming texture at the scaled
// size, uploading only the rows that changed, or on the GPU by drawing the
// picture's own texture into a render target. The CPU way is the cheaper one
// on a software rasteriser, where every GPU pass costs CPU time on each
// frame; a real GPU scales for free and is spared the bigger upload.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "media/screen/changed_rows.h"
#include "media/screen/compose.h"
#include "media/screen/layout.h"
#include "media/sdl/sdl_handles.h"

namespace media::sdl {

enum class PrescaleWay { OnCpu, OnGpu };

// What the renderer says it is drawn by: SDL's own software renderer, or
// the name an OpenGL driver gives its rasteriser; empty when it says nothing.
std::string rendererDevice(SDL_Renderer* renderer);

// Whether the renderer rasterises on the CPU: SDL's own software renderer,
// or an OpenGL driver whose device is a software rasteriser.
bool drawsOnCpu(SDL_Renderer* renderer);

// The cheaper way for this renderer, by what it reports about itself: the
// CPU way for a software renderer or rasteriser and for a renderer without
// render targets, the GPU way otherwise.
PrescaleWay prescaleWayFor(SDL_Renderer* renderer);

// Writes rows [rows.first, rows.end) of `picture` (`size` pixels) scaled by
// `factors` with nearest-neighbour sampling to `out`, whose first pixel is
// the scaled image's row rows.first * factors.height and whose rows are
// `pitch` pixels apart.
void scaleRows(std::span<const Argb> picture, Size size, Size factors, RowRange rows, Argb* out, int pitch);

class PrescaledPicture {
public:
    PrescaledPicture(SDL_Renderer* renderer, PrescaleWay way);

    PrescaleWay way() const { return way_; }

    // A new picture of `size` pixels, row by row. Only the rows that differ
    // from the last one are uploaded again.
    void take(std::span<const Argb> pixels, Size size);

    Size size() const { return rows_.size(); }

    // The texture holding the picture scaled by `factors`, with linear
    // sampling for the stretch (the picture at its own size where the
    // renderer cannot draw into a texture); nullptr before the first
    // picture or when no texture could be made.
    SDL_Texture* scaled(Size factors);

    // The renderer lost its textures: make them again at the next scaled().
    void resetTextures();

private:
    SDL_Texture* scaledOnCpu(Size factors);
    SDL_Texture* scaledOnGpu(Size factors);
    // Writes the stale rows, scaled by `factors`, into `texture`.
    bool uploadStale(SDL_Texture* texture, Size factors);

    SDL_Renderer* renderer_;
    PrescaleWay way_;
    ChangedRows rows_;          // the current picture; marked: not yet in the textures
    TextureHandle source_;      // the GPU way: the picture at its own size
    TextureHandle scaled_;      // the picture times whole factors
    Size scaledFactors_;
};

}  // namespace media::sdl
