#include "media/sdl/presenter.h"

#include "media/screen/layout.h"

namespace media::sdl {

Presenter::Presenter(SDL_Window* window) {
    renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window, -1, 0));
    if (renderer_) picture_.emplace(renderer_.get(), prescaleWayFor(renderer_.get()));
}

const char* Presenter::rendererName() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_.get(), &info) == 0 ? info.name : "unknown";
}

bool Presenter::vsync() const {
    SDL_RendererInfo info{};
    return SDL_GetRendererInfo(renderer_.get(), &info) == 0 && (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
}

bool Presenter::take(const DisplaySnapshot& snapshot) {
    const Size size = pictureSize(snapshot.mode);
    pixels_.resize(static_cast<std::size_t>(size.width * size.height));
    const bool persisted = composePicture(snapshot, pixels_);
    picture_->take(pixels_, size);
    return persisted;
}

void Presenter::resetTextures() { picture_->resetTextures(); }

Rect Presenter::draw() {
    Size output;
    SDL_GetRendererOutputSize(renderer_.get(), &output.width, &output.height);
    const Rect rect = pictureRect(output);
    SDL_Texture* scaled = nullptr;
    if (rect.width > 0 && rect.height > 0) scaled = picture_->scaled(prescaleFactors(picture_->size(), rect));
    drawStretched(renderer_.get(), scaled, rect);
    return rect;
}

void Presenter::show() { SDL_RenderPresent(renderer_.get()); }

void drawStretched(SDL_Renderer* renderer, SDL_Texture* picture, Rect rect) {
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};
    SDL_SetRenderTarget(renderer, nullptr);
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    if (picture != nullptr) SDL_RenderCopy(renderer, picture, nullptr, &target);
}

}  // namespace media::sdl
