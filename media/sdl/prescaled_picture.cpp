/*
 * Holds the game's picture in SDL textures enlarged by whole-number factors and uploads only the
 * rows that changed. rendererDevice and drawsOnCpu find out whether drawing happens on the CPU,
 * and prescaleWayFor uses that to choose OnCpu or OnGpu. With OnCpu, scaleRows enlarges the
 * picture into one streaming texture. With OnGpu, a native-size streaming texture is copied into a
 * render-target texture with nearest scaling. take stores pixels in rows_, which tracks the stale
 * rows; scaled uploads them in bands and returns an enlarged texture that is drawn with linear
 * filtering.
 */
#include "media/sdl/prescaled_picture.h"

#include <SDL_opengl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

namespace media::sdl {

namespace {

// Names OpenGL drivers give the rasterisers that run on the CPU.
constexpr std::array<const char*, 5> SoftwareRasterisers = {"llvmpipe", "softpipe", "swrast", "software", "lavapipe"};

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Changed rows closer than this are uploaded together.
constexpr int UploadGap = 8;

// The picture is opaque: drawing it replaces what is below instead of
// blending with it, which spares a software rasteriser a read of every pixel.
void opaque(SDL_Texture* texture, SDL_ScaleMode scaleMode) {
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureScaleMode(texture, scaleMode);
}

}  // namespace

std::string rendererDevice(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return {};
    // A software renderer is known without asking OpenGL.
    if ((info.flags & SDL_RENDERER_SOFTWARE) != 0) return "software";
    // Only an OpenGL renderer with a current context can be asked; every other renderer gives an
    // empty name, which drawsOnCpu does not count as the CPU.
    if (std::strncmp(info.name, "opengl", 6) != 0 || SDL_GL_GetCurrentContext() == nullptr) return {};
    // The renderer's context is the current one: ask it what draws.
    using GetString = const GLubyte*(APIENTRY*)(GLenum);
    // glGetString is looked up at run time through SDL.
    const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const GLubyte* name = getString != nullptr ? getString(GL_RENDERER) : nullptr;
    return name != nullptr ? reinterpret_cast<const char*>(name) : "";
}

bool drawsOnCpu(SDL_Renderer* renderer) {
    const std::string device = lowered(rendererDevice(renderer));
    for (const char* rasteriser : SoftwareRasterisers) {
        // A match is any device string that contains one of the names, in any case.
        if (device.find(rasteriser) != std::string::npos) return true;
    }
    return false;
}

PrescaleWay prescaleWayFor(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    if (renderer == nullptr || SDL_GetRendererInfo(renderer, &info) != 0) return PrescaleWay::OnCpu;
    // The GPU way needs render-target textures.
    if ((info.flags & SDL_RENDERER_TARGETTEXTURE) == 0) return PrescaleWay::OnCpu;
    // On a CPU rasteriser the GPU copy would also run on the CPU, so the picture is enlarged
    // directly instead.
    return drawsOnCpu(renderer) ? PrescaleWay::OnCpu : PrescaleWay::OnGpu;
}

// out is the start of the locked band and pitch is counted in pixels. Example: a 320-wide row with
// factors 3x2 becomes 960 pixels, written to two output rows.
void scaleRows(std::span<const Argb> picture, Size size, Size factors, RowRange rows, Argb* out, int pitch) {
    const int width = size.width * factors.width;
    for (int y = rows.first; y < rows.end; ++y) {
        const Argb* source = picture.data() + static_cast<std::ptrdiff_t>(y) * size.width;
        // y - rows.first, because out starts at the band's first row, not at the texture's top.
        Argb* first = out + static_cast<std::ptrdiff_t>(y - rows.first) * factors.height * pitch;
        if (factors.width == 1) {
            std::copy_n(source, size.width, first);
        } else {
            for (int x = 0; x < size.width; ++x) std::fill_n(first + x * factors.width, factors.width, source[x]);
        }
        // The first enlarged row is built once, then copied into the factors.height - 1 rows below
        // it.
        for (int copy = 1; copy < factors.height; ++copy) std::copy_n(first, width, first + copy * pitch);
    }
}

PrescaledPicture::PrescaledPicture(SDL_Renderer* renderer, PrescaleWay way) : renderer_(renderer), way_(way) {}

void PrescaledPicture::take(std::span<const Argb> pixels, Size size) {
    // A new size makes both textures the wrong size; resetTextures drops them and marks every row
    // stale.
    if (size != rows_.size()) resetTextures();
    rows_.take(pixels, size);
}

void PrescaledPicture::resetTextures() {
    source_.reset();
    scaled_.reset();
    rows_.markAll();
}

SDL_Texture* PrescaledPicture::scaled(Size factors) {
    // An empty picture gives no texture.
    if (size().width == 0 || size().height == 0) return nullptr;
    return way_ == PrescaleWay::OnCpu ? scaledOnCpu(factors) : scaledOnGpu(factors);
}

bool PrescaledPicture::uploadStale(SDL_Texture* texture, Size factors) {
    // rows_.runs(UploadGap) groups nearby stale rows into runs, and each run locks only its band
    // of the texture.
    for (const RowRange rows : rows_.runs(UploadGap)) {
        const SDL_Rect band{0, rows.first * factors.height, size().width * factors.width,
                            (rows.end - rows.first) * factors.height};
        void* memory = nullptr;
        int pitch = 0;
        // On failure the stale marks are kept, so the next call uploads those rows again.
        if (SDL_LockTexture(texture, &band, &memory, &pitch) != 0) return false;
        // SDL gives the pitch in bytes, and scaleRows wants it in Argb pixels.
        scaleRows(rows_.pixels(), size(), factors, rows, static_cast<Argb*>(memory), pitch / int{sizeof(Argb)});
        SDL_UnlockTexture(texture);
    }
    rows_.clear();
    return true;
}

SDL_Texture* PrescaledPicture::scaledOnCpu(Size factors) {
    // A new texture has undefined contents, so every row is marked for upload.
    if (!scaled_ || factors != scaledFactors_) {
        scaled_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        size().width * factors.width, size().height * factors.height));
        if (!scaled_) return nullptr;
        opaque(scaled_.get(), SDL_ScaleModeLinear);
        scaledFactors_ = factors;
        rows_.markAll();
    }
    return uploadStale(scaled_.get(), factors) ? scaled_.get() : nullptr;
}

SDL_Texture* PrescaledPicture::scaledOnGpu(Size factors) {
    if (!source_) {
        source_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                        size().width, size().height));
        if (!source_) return nullptr;
        opaque(source_.get(), SDL_ScaleModeNearest);
        rows_.markAll();
    }
    // The source texture is at native size, so rows go up unenlarged.
    if (!uploadStale(source_.get(), {1, 1})) return nullptr;
    if (!scaled_ || factors != scaledFactors_) {
        scaled_.reset(SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                        size().width * factors.width, size().height * factors.height));
        scaledFactors_ = factors;
        if (scaled_) opaque(scaled_.get(), SDL_ScaleModeLinear);
    }
    // The render target is drawn anew each time: its contents may be lost
    // with the renderer's targets.
    if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_.get()) == 0) {
        // Set on every call, because the fallback below may have left linear filtering on; nearest
        // filtering makes each picture pixel a sharp block.
        SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeNearest);
        SDL_RenderCopy(renderer_, source_.get(), nullptr, nullptr);
        // Drawing goes back to the window afterwards.
        SDL_SetRenderTarget(renderer_, nullptr);
        return scaled_.get();
    }
    // No render targets: one smooth stretch is the best there is.
    SDL_SetTextureScaleMode(source_.get(), SDL_ScaleModeLinear);
    // The native-size texture is returned, to be stretched with linear filtering.
    return source_.get();
}

}  // namespace media::sdl
