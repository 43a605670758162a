// On a renderer that rasterises on the CPU the window draws its picture
// itself into the window's surface. It must show what that renderer showed:
// compared here, on a virtual X server with Mesa's software rasteriser, with
// the renderer's own drawing of the prescaled picture, at many window sizes.
#include "media/sdl/presenter.h"
#include "media/sdl/surface_picture.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "virtual_display.h"
#include "../support/picture_pattern.h"

namespace media::sdl {
namespace {

// An OpenGL driver whose device is a software rasteriser (SDL's own
// software renderer stretches in a way of its own).
bool softwareRasteriser(SDL_Renderer* renderer) {
    SDL_RendererInfo info{};
    return renderer != nullptr && SDL_GetRendererInfo(renderer, &info) == 0 &&
           (info.flags & SDL_RENDERER_SOFTWARE) == 0 && drawsOnCpu(renderer);
}

// Keeps Mesa's OpenGL drivers (the "/dri/" modules) that are loaded now
// until the program's end. Unloaded with their renderer, they would take
// along the only pointers to what they still hold, which the leak check at
// exit would then report as leaked from a module without a name.
void keepOpenGlDriversLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* module, std::size_t, void*) {
            if (module->dlpi_name != nullptr && std::strstr(module->dlpi_name, "/dri/") != nullptr) {
                dlopen(module->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

class SurfacePictureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        display_ = std::make_unique<desktop_test::VirtualDisplay>("1920x1200x24");
        if (!display_->ready()) return;
        setenv("DISPLAY", display_->name().c_str(), 1);
        ready_ = SDL_Init(SDL_INIT_VIDEO) == 0;
    }
    static void TearDownTestSuite() {
        if (ready_) SDL_Quit();
        display_.reset();
    }
    void SetUp() override {
        if (!ready_) GTEST_SKIP() << "no virtual X server";
    }

    static WindowHandle window(Size size) {
        return WindowHandle(SDL_CreateWindow("surface test", 0, 0, size.width, size.height, SDL_WINDOW_HIDDEN));
    }

    // The window's picture as the renderer draws it, prescaled on the CPU;
    // empty when the renderer is not a software rasteriser.
    static std::vector<Argb> drawnByRenderer(Size output, std::span<const Argb> pixels, Size size) {
        const WindowHandle shown = window(output);
        const RendererHandle renderer(SDL_CreateRenderer(shown.get(), -1, SDL_RENDERER_TARGETTEXTURE));
        keepOpenGlDriversLoaded();
        if (!softwareRasteriser(renderer.get())) return {};
        PrescaledPicture picture(renderer.get(), PrescaleWay::OnCpu);
        picture.take(pixels, size);
        const Rect rect = pictureRect(output);
        drawStretched(renderer.get(), picture.scaled(prescaleFactors(size, rect)), rect);
        std::vector<Argb> read(static_cast<std::size_t>(output.width * output.height));
        SDL_RenderReadPixels(renderer.get(), nullptr, SDL_PIXELFORMAT_ARGB8888, read.data(), output.width * 4);
        for (Argb& p : read) p |= 0xFF000000u;
        return read;
    }

    static std::vector<Argb> drawnIntoSurface(Size output, std::span<const Argb> pixels, Size size) {
        const WindowHandle shown = window(output);
        SurfacePicture picture(shown.get());
        if (!picture.ok()) return {};
        picture.take(pixels, size);
        picture.draw();
        const SDL_Surface* surface = SDL_GetWindowSurface(shown.get());
        std::vector<Argb> read;
        for (int y = 0; y < surface->h; ++y) {
            const auto* row = reinterpret_cast<const Argb*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            for (int x = 0; x < surface->w; ++x) read.push_back(row[x] | 0xFF000000u);
        }
        return read;
    }

    static std::unique_ptr<desktop_test::VirtualDisplay> display_;
    static bool ready_;
};

std::unique_ptr<desktop_test::VirtualDisplay> SurfacePictureTest::display_;
bool SurfacePictureTest::ready_ = false;

struct Difference {
    int pixels = 0;
    int most = 0;  // the largest difference of one channel
};

Difference compare(const std::vector<Argb>& a, const std::vector<Argb>& b) {
    Difference d;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
        if (a[i] == b[i]) continue;
        ++d.pixels;
        for (int shift = 0; shift < 24; shift += 8) {
            d.most = std::max(d.most, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) - static_cast<int>((b[i] >> shift) & 0xFF)));
        }
    }
    return d;
}

TEST_F(SurfacePictureTest, ShowsWhatTheSoftwareRendererShowed) {
    const Size outputs[] = {{640, 480},   {960, 720},  {1000, 750}, {1024, 768}, {1280, 1024},
                            {1366, 768},  {1920, 1080}, {700, 1000}, {800, 600}, {1600, 1200}};
    for (const Size picture : {GraphicsPictureSize, TextPictureSize}) {
        const std::vector<Argb> pixels = test_support::picturePattern(picture, 9);
        for (const Size output : outputs) {
            const std::vector<Argb> byRenderer = drawnByRenderer(output, pixels, picture);
            if (byRenderer.empty()) GTEST_SKIP() << "the renderer here does not rasterise on the CPU";
            const std::vector<Argb> inSurface = drawnIntoSurface(output, pixels, picture);
            ASSERT_EQ(inSurface.size(), byRenderer.size()) << output.width << "x" << output.height;
            const Difference d = compare(inSurface, byRenderer);
            EXPECT_EQ(d.pixels, 0) << picture.width << "x" << picture.height << " in " << output.width << "x"
                                   << output.height << ", by up to " << d.most;
        }
    }
}

TEST_F(SurfacePictureTest, OddSizesDifferOnlyWhereTheRendererRoundsATieTheOtherWay) {
    // The renderer's texture coordinates are single-precision floats; where
    // a sample point falls within rounding of a weight's half step it may
    // land on either side, across and down: a level or two.
    for (const Size output : {Size{643, 517}, Size{1919, 1079}, Size{777, 555}}) {
        const std::vector<Argb> pixels = test_support::picturePattern(GraphicsPictureSize, 4);
        const std::vector<Argb> byRenderer = drawnByRenderer(output, pixels, GraphicsPictureSize);
        if (byRenderer.empty()) GTEST_SKIP() << "the renderer here does not rasterise on the CPU";
        const Difference d = compare(drawnIntoSurface(output, pixels, GraphicsPictureSize), byRenderer);
        EXPECT_LE(d.most, 2) << output.width << "x" << output.height;
        EXPECT_LT(d.pixels, output.width * output.height / 100) << output.width << "x" << output.height;
    }
}

TEST_F(SurfacePictureTest, ThePresenterDrawsIntoTheSurfaceWhereTheRendererRasterisesOnTheCpu) {
    {
        const WindowHandle probed = window({64, 48});
        const RendererHandle renderer(SDL_CreateRenderer(probed.get(), -1, 0));
        if (!softwareRasteriser(renderer.get())) GTEST_SKIP() << "the renderer here does not rasterise on the CPU";
    }
    const WindowHandle shown = window({960, 720});
    const Presenter presenter(shown.get());
    ASSERT_TRUE(presenter.ok());
    EXPECT_STREQ(presenter.way(), "surface") << "device: " << presenter.device();
    EXPECT_STREQ(presenter.rendererName(), "surface");
    EXPECT_FALSE(presenter.device().empty());
}

}  // namespace
}  // namespace media::sdl
