#include "media/sdl/presenter.h"

#include "media/screen/layout.h"

namespace media::sdl {

Presenter::Presenter(SDL_Window* window) : pictureSize_(pictureSize(DisplayMode::Text)) {
    renderer_.reset(SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC | SDL_RENDERER_TARGETTEXTURE));
    if (!renderer_) renderer_.reset(SDL_CreateRenderer(window, -1, 0));
    pixels_.assign(static_cast<std::size_t>(pictureSize_.width * pictureSize_.height), 0xFF000000u);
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
    if (size != pictureSize_) {
        pictureSize_ = size;
        picture_.reset();
    }
    pixels_.resize(static_cast<std::size_t>(size.width * size.height));
    const bool persisted = composePicture(snapshot, pixels_);
    if (picture_) SDL_UpdateTexture(picture_.get(), nullptr, pixels_.data(), size.width * int{sizeof(Argb)});
    return persisted;
}

void Presenter::resetTextures() {
    picture_.reset();
    prescaled_.reset();
}

bool Presenter::ensureTextures() {
    SDL_Renderer* r = renderer_.get();
    if (!picture_) {
        picture_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                         pictureSize_.width, pictureSize_.height));
        if (!picture_) return false;
        SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
        SDL_UpdateTexture(picture_.get(), nullptr, pixels_.data(), pictureSize_.width * int{sizeof(Argb)});
    }
    return true;
}

Rect Presenter::draw() {
    SDL_Renderer* r = renderer_.get();
    Size output;
    SDL_GetRendererOutputSize(r, &output.width, &output.height);
    const Rect rect = pictureRect(output);
    const SDL_Rect target{rect.x, rect.y, rect.width, rect.height};

    // Whole-factor nearest-neighbour prescale first, then the window.
    SDL_Texture* stretched = nullptr;
    if (ensureTextures() && rect.width > 0 && rect.height > 0) {
        const Size factors = prescaleFactors(pictureSize_, rect);
        const Size wanted{pictureSize_.width * factors.width, pictureSize_.height * factors.height};
        if (!prescaled_ || wanted != prescaledSize_) {
            prescaled_.reset(SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, wanted.width,
                                               wanted.height));
            prescaledSize_ = wanted;
            if (prescaled_) SDL_SetTextureScaleMode(prescaled_.get(), SDL_ScaleModeLinear);
        }
        if (prescaled_ && SDL_SetRenderTarget(r, prescaled_.get()) == 0) {
            SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeNearest);
            SDL_RenderCopy(r, picture_.get(), nullptr, nullptr);
            stretched = prescaled_.get();
        } else {
            // No render targets: one smooth stretch is the best there is.
            SDL_SetTextureScaleMode(picture_.get(), SDL_ScaleModeLinear);
            stretched = picture_.get();
        }
    }
    SDL_SetRenderTarget(r, nullptr);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 255);
    SDL_RenderClear(r);
    if (stretched != nullptr) SDL_RenderCopy(r, stretched, nullptr, &target);
    return rect;
}

void Presenter::show() { SDL_RenderPresent(renderer_.get()); }

}  // namespace media::sdl
