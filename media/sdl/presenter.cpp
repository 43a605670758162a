/*
 * Chooses once, in the constructor, how pictures reach the window, then routes each call to that
 * way: a SurfacePicture drawing into the window's surface, or a renderer with a PrescaledPicture.
 * After construction either surface_ is set, or renderer_ and picture_ are, or nothing is and ok()
 * is false; every other method expects one of the two ways. A frame runs take(), draw(), any
 * overlays through renderer() followed by drawnOver(), then show().
 */
#include "media/sdl/presenter.h"

#include "media/screen/layout.h"

namespace media::sdl {

namespace {

RendererHandle createRenderer(SDL_Window* window) {
    // Vsync and render targets are asked for first; a driver that refuses them gets a plain
    // renderer, which prescaleWayFor sends to the CPU way when it has no render targets.
    RendererHandle renderer(SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer) renderer.reset(SDL_CreateRenderer(window, -1, 0));
    return renderer;
}

}  // namespace

Presenter::Presenter(SDL_Window* window) : renderer_(createRenderer(window)) {
    // Taken before the renderer may be dropped below, so the log names what the renderer said
    // draws it.
    device_ = rendererDevice(renderer_.get());
    if (renderer_ && drawsOnCpu(renderer_.get())) {
        // The CPU draws every pixel either way: it draws them best itself.
        renderer_.reset();
        surface_.emplace(window);
        if (surface_->ok()) return;
        surface_.reset();
        // The surface could not be had: a renderer after all, with the prescale way it reports for
        // itself.
        renderer_ = createRenderer(window);
    }
    if (renderer_) picture_.emplace(renderer_.get(), prescaleWayFor(renderer_.get()));
}

const char* Presenter::rendererName() const {
    SDL_RendererInfo info{};
    if (surface_) return "surface";
    return SDL_GetRendererInfo(renderer_.get(), &info) == 0 ? info.name : "unknown";
}

bool Presenter::vsync() const {
    SDL_RendererInfo info{};
    return renderer_ && SDL_GetRendererInfo(renderer_.get(), &info) == 0 &&
           (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

const char* Presenter::way() const {
    if (surface_) return "surface";
    return picture_->way() == PrescaleWay::OnCpu ? "cpu" : "gpu";
}

bool Presenter::take(const DisplaySnapshot& snapshot) {
    const Size size = pictureSize(snapshot.mode);
    // Resized on every frame to the current mode's picture size, so a mode change needs no other
    // step; a vector keeps its capacity when it shrinks.
    pixels_.resize(static_cast<std::size_t>(size.width * size.height));
    const bool persisted = composePicture(snapshot, pixels_);
    if (surface_) {
        surface_->take(pixels_, size);
    } else {
        picture_->take(pixels_, size);
    }
    return persisted;
}

void Presenter::drawAllAgain() {
    // A renderer draws everything each frame anyway.
    if (surface_) surface_->drawAllAgain();
}

void Presenter::resetTextures() {
    if (picture_) picture_->resetTextures();
}

Rect Presenter::draw() {
    if (surface_) return surface_->draw();
    Size output;
    SDL_GetRendererOutputSize(renderer_.get(), &output.width, &output.height);
    const Rect rect = pictureRect(output);
    SDL_Texture* scaled = nullptr;
    // A window with no room for a picture skips scaling, so drawStretched only clears to black.
    if (rect.width > 0 && rect.height > 0) scaled = picture_->scaled(prescaleFactors(picture_->size(), rect));
    drawStretched(renderer_.get(), scaled, rect);
    return rect;
}

SDL_Renderer* Presenter::renderer() const { return surface_ ? surface_->renderer() : renderer_.get(); }

void Presenter::drawnOver() {
    if (surface_) surface_->drawnOver();
}

void Presenter::show() {
    if (surface_) {
        surface_->show();
    } else {
        SDL_RenderPresent(renderer_.get());
    }
}

void drawStretched(SDL_Renderer* renderer, SDL_Texture* picture, Rect rect) {
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    // The GPU prescale draws into a texture target; setting the target back to the window makes
    // the clear and the copy land there.
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (picture != nullptr) SDL_RenderCopy(renderer, picture, nullptr, &target);
}

}  // namespace media::sdl
