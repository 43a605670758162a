// The two ways of prescaling the picture must show the same window, and a
// picture updated row run by row run must end up as if drawn afresh. Drawn
// with SDL's software renderer on a surface, so no display is needed.
#include "media/sdl/prescaled_picture.h"
#include "media/sdl/presenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "../support/picture_pattern.h"

namespace media::sdl {
namespace {

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};

// A software renderer drawing into a surface of the given size.
class Canvas {
public:
    explicit Canvas(Size size)
        : surface_(SDL_CreateRGBSurfaceWithFormat(0, size.width, size.height, 32, SDL_PIXELFORMAT_ARGB8888)),
          renderer_(surface_ ? SDL_CreateSoftwareRenderer(surface_.get()) : nullptr) {}
    SDL_Renderer* renderer() const { return renderer_.get(); }

    // Draws the picture as the window does and returns the surface's pixels.
    std::vector<Argb> show(PrescaledPicture& picture) {
        Size output;
        SDL_GetRendererOutputSize(renderer(), &output.width, &output.height);
        const Rect rect = pictureRect(output);
        drawStretched(renderer(), picture.scaled(prescaleFactors(picture.size(), rect)), rect);
        SDL_RenderFlush(renderer());
        const auto* first = static_cast<const Argb*>(surface_->pixels);
        std::vector<Argb> pixels;
        for (int y = 0; y < surface_->h; ++y) {
            const Argb* row = first + static_cast<std::ptrdiff_t>(y) * surface_->pitch / int{sizeof(Argb)};
            pixels.insert(pixels.end(), row, row + surface_->w);
        }
        return pixels;
    }

private:
    std::unique_ptr<SDL_Surface, SurfaceDeleter> surface_;
    RendererHandle renderer_;
};

void paintRow(std::vector<Argb>& pixels, Size size, int row, Argb colour) {
    std::fill_n(pixels.begin() + static_cast<std::ptrdiff_t>(row) * size.width, size.width, colour);
}

std::vector<Argb> drawnAfresh(Size output, const std::vector<Argb>& pixels, Size size, PrescaleWay way) {
    Canvas canvas(output);
    PrescaledPicture picture(canvas.renderer(), way);
    picture.take(pixels, size);
    return canvas.show(picture);
}

TEST(Prescale, CpuWayShowsWhatTheRenderTargetWayShowed) {
    const Size outputs[] = {{640, 480}, {960, 720}, {1000, 700}, {1920, 1080}, {700, 1000}, {321, 241}};
    for (const Size picture : {GraphicsPictureSize, TextPictureSize}) {
        const std::vector<Argb> pixels = test_support::picturePattern(picture, 7);
        for (const Size output : outputs) {
            const auto onCpu = drawnAfresh(output, pixels, picture, PrescaleWay::OnCpu);
            const auto onGpu = drawnAfresh(output, pixels, picture, PrescaleWay::OnGpu);
            ASSERT_EQ(onCpu.size(), static_cast<std::size_t>(output.width * output.height));
            EXPECT_TRUE(onCpu == onGpu) << picture.width << "x" << picture.height << " in " << output.width << "x"
                                        << output.height;
        }
    }
}

TEST(Prescale, RowsUpdatedOneRunAtATimeEndAsIfDrawnAfresh) {
    const Size size = GraphicsPictureSize;
    const Size output{960, 720};
    Canvas canvas(output);
    PrescaledPicture picture(canvas.renderer(), prescaleWayFor(canvas.renderer()));
    EXPECT_EQ(picture.way(), PrescaleWay::OnCpu) << "the software renderer is prescaled on the CPU";

    std::vector<Argb> pixels = test_support::picturePattern(size, 1);
    picture.take(pixels, size);
    canvas.show(picture);
    // Each step changes some rows: far apart, at both edges, close together
    // (joined into one run), and all of them.
    const std::vector<std::vector<int>> steps = {{3, 150}, {0, 199}, {40, 43, 47}, {}, {10}};
    for (std::size_t step = 0; step < steps.size(); ++step) {
        if (steps[step].empty()) {
            pixels = test_support::picturePattern(size, static_cast<unsigned>(step) + 2);
        } else {
            for (const int row : steps[step]) paintRow(pixels, size, row, 0xFF00FF00u + static_cast<Argb>(step));
        }
        picture.take(pixels, size);
        EXPECT_TRUE(canvas.show(picture) == drawnAfresh(output, pixels, size, PrescaleWay::OnCpu)) << "step " << step;
    }
    // Unchanged and changed back: still the same picture.
    picture.take(pixels, size);
    EXPECT_TRUE(canvas.show(picture) == drawnAfresh(output, pixels, size, PrescaleWay::OnCpu));
}

TEST(Prescale, ChangeOfPictureSizeOrLostTexturesDrawTheWholePictureAgain) {
    const Size output{960, 720};
    Canvas canvas(output);
    PrescaledPicture picture(canvas.renderer(), PrescaleWay::OnCpu);
    EXPECT_EQ(picture.scaled({3, 3}), nullptr) << "no picture yet";

    const std::vector<Argb> text = test_support::picturePattern(TextPictureSize, 3);
    const std::vector<Argb> graphics = test_support::picturePattern(GraphicsPictureSize, 4);
    picture.take(graphics, GraphicsPictureSize);
    canvas.show(picture);
    picture.take(text, TextPictureSize);
    EXPECT_TRUE(canvas.show(picture) == drawnAfresh(output, text, TextPictureSize, PrescaleWay::OnCpu));

    picture.resetTextures();
    picture.take(text, TextPictureSize);
    EXPECT_TRUE(canvas.show(picture) == drawnAfresh(output, text, TextPictureSize, PrescaleWay::OnCpu));
}

}  // namespace
}  // namespace media::sdl
