/*
 * Draws the latest picture, scaled, straight into the window's own surface and sends only the
 * bands that changed to the display. take() collects rows in ChangedRows; draw() picks up the
 * current surface, rebuilds the SmoothStretch when the picture or target size moved, draws either
 * everything or only the changed runs, and records the drawn bands. show() flushes the overlay
 * renderer and sends those bands. The whole_ flag is shared by these paths: a new surface, a new
 * stretch, drawnOver() and drawAllAgain() set it, and a completed draw() clears it. The expected
 * order per frame is draw(), overlay drawing through renderer(), drawnOver() if anything was
 * drawn, then show().
 */
#include "media/sdl/surface_picture.h"

namespace media::sdl {

namespace {

// Changed rows closer than this are drawn and sent together.
constexpr int BandGap = 8;

// Formats whose pixels are laid out as the composed picture's (0x..RRGGBB).
bool drawsInto(const SDL_Surface* surface) {
    // A null surface counts as unusable, so callers need no separate null check.
    return surface != nullptr &&
           (surface->format->format == SDL_PIXELFORMAT_RGB888 || surface->format->format == SDL_PIXELFORMAT_ARGB8888);
}

Argb* rowOf(SDL_Surface* surface, int x, int y) {
    // The pitch is in bytes, so the row offset is taken on a byte pointer before casting; widening
    // y first keeps y * pitch from overflowing int.
    return reinterpret_cast<Argb*>(static_cast<Uint8*>(surface->pixels) + static_cast<std::ptrdiff_t>(y) * surface->pitch) + x;
}

}  // namespace

SurfacePicture::SurfacePicture(SDL_Window* window) : window_(window) {
    // The display's own image of the window (shared memory on X11), not a
    // texture that the very renderer this replaces would draw again. A
    // person's SDL_FRAMEBUFFER_ACCELERATION still decides.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    // Only reflects the surface at construction; draw() checks the format again each time.
    ok_ = drawsInto(windowSurface());
}

SDL_Surface* SurfacePicture::windowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    // A new surface pointer means a resize or recreation; a surface with no overlay covers the
    // first call and a renderer that could not be made earlier.
    if (surface != surface_ || (surface != nullptr && overlay_ == nullptr)) {
        // The old renderer draws into the old surface, so it goes before surface_ is replaced.
        overlay_.reset();
        surface_ = surface;
        if (surface_ != nullptr) overlay_.reset(SDL_CreateSoftwareRenderer(surface_));
        // A fresh surface has no picture in it yet, so the next draw must paint everything.
        whole_ = true;
    }
    return surface_;
}

Rect SurfacePicture::draw() {
    SDL_Surface* surface = windowSurface();
    if (!drawsInto(surface)) return {};
    const Rect rect = pictureRect({surface->w, surface->h});
    const Size target{rect.width, rect.height};
    // No rows taken yet, or a zero-sized target, means only the black fill is drawn.
    const bool picture = rows_.size().width > 0 && target.width > 0 && target.height > 0;
    if (picture && (stretch_.picture() != rows_.size() || stretch_.target() != target)) {
        stretch_ = SmoothStretch(rows_.size(), target);
        whole_ = true;
    }
    // On a failed lock nothing is drawn and rows_ and whole_ are kept, so the next call retries
    // the same work.
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return rect;
    if (whole_) {
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        // Stride is pitch / 4 because the surface holds 4-byte pixels, as drawsInto() ensures.
        if (picture) stretch_.drawRows(rows_.pixels(), {0, target.height}, rowOf(surface, rect.x, rect.y), surface->pitch / 4);
        // assign() replaces any partial bands, since the whole surface is sent anyway.
        bands_.assign(1, SDL_Rect{0, 0, surface->w, surface->h});
    } else if (picture) {
        for (const RowRange changed : rows_.runs(BandGap)) {
            // Maps changed source rows to the target rows that read them; a range that maps to
            // nothing is skipped.
            const RowRange rows = stretch_.targetRowsReading(changed);
            if (rows.first >= rows.end) continue;
            stretch_.drawRows(rows_.pixels(), rows, rowOf(surface, rect.x, rect.y + rows.first), surface->pitch / 4);
            bands_.push_back({rect.x, rect.y + rows.first, rect.width, rows.end - rows.first});
        }
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    rows_.clear();
    whole_ = false;
    return rect;
}

void SurfacePicture::drawnOver() {
    // With no surface picked up yet, only the whole_ flag is set.
    if (surface_ != nullptr) bands_.assign(1, SDL_Rect{0, 0, surface_->w, surface_->h});
    whole_ = true;
}

void SurfacePicture::show() {
    // Overlay drawing must reach the surface before the rectangles are sent.
    if (overlay_) SDL_RenderFlush(overlay_.get());
    if (!bands_.empty()) SDL_UpdateWindowSurfaceRects(window_, bands_.data(), static_cast<int>(bands_.size()));
    bands_.clear();
}

}  // namespace media::sdl
