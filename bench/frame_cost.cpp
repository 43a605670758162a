// Where a frame's time goes in the window, for each way of drawing the
// picture (into the window's surface on the CPU, or prescaled on the CPU or
// the GPU for the renderer) and for the yardstick's least drawing: a window
// of the given size shows a picture in which a few small shapes move (as in
// play) or every row changes (as in a fade), one frame every 1/60 s as in
// the window, and the time of each part is measured: taking the picture
// (composition and the rows' upload), drawing, presenting, and the CPU time
// of the whole process (the renderer's own threads included).
//
//   frame_cost [WIDTH HEIGHT [FRAMES]]
//
// The renderer is SDL's choice, or the one SDL_RENDER_DRIVER names.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <span>
#include <thread>
#include <vector>

#include "media/screen/display.h"
#include "media/screen/compose.h"
#include "media/screen/layout.h"
#include "media/sdl/prescaled_picture.h"
#include "media/sdl/presenter.h"
#include "media/sdl/sdl_handles.h"
#include "media/sdl/surface_picture.h"

namespace {

using namespace media;
using namespace media::sdl;
using Clock = std::chrono::steady_clock;
constexpr auto Refresh = std::chrono::microseconds(16667);

double cpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double last = static_cast<double>(values.size() - 1);
    return values[std::min(values.size() - 1, static_cast<std::size_t>(p / 100 * last + 0.5))];
}

// A starfield with an alien (top) and the ship (bottom) that move one pixel
// a frame; with `fade`, the palette changes too, so that every row changes.
void scene(DisplaySnapshot& s, int frame, bool fade) {
    s.mode = DisplayMode::Graphics;
    s.pixels.fill(0);
    for (int i = 0; i < 300; ++i) s.pixels[static_cast<std::size_t>(i) * 7919 % s.pixels.size()] = 9;
    const auto box = [&](int x0, int y0, std::uint8_t colour) {
        for (int y = y0; y < y0 + 16; ++y)
            for (int x = x0; x < x0 + 24; ++x) s.pixels[static_cast<std::size_t>(y * 320 + (x % 320))] = colour;
    };
    box(frame % 296, 30, 12);
    box(296 - frame % 296, 176, 14);
    for (int i = 0; i < 256; ++i) {
        const auto v = static_cast<std::uint8_t>(fade ? (i + frame) % 64 : i % 64);
        const auto blue = static_cast<std::uint8_t>(i % 64);
        s.palette[static_cast<std::size_t>(i)] = {v, static_cast<std::uint8_t>(63 - v), blue};
    }
}

// The parts of one way of drawing a frame.
struct Way {
    const char* name;
    std::function<void(std::span<const Argb>)> take;  // the composed picture
    std::function<void()> draw, show;
};

void measure(const Way& way, bool fade, int frames) {
    auto snapshot = std::make_unique<DisplaySnapshot>();
    std::vector<Argb> pixels(320 * 200);
    std::vector<double> take, draw, show, whole;
    const double cpu0 = cpuSeconds();
    const auto wall0 = Clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        std::this_thread::sleep_until(wall0 + frame * Refresh);
        const auto start = Clock::now();
        scene(*snapshot, frame, fade);
        composePicture(*snapshot, pixels);
        way.take(pixels);
        const auto taken = Clock::now();
        way.draw();
        const auto drawn = Clock::now();
        way.show();
        const auto shown = Clock::now();
        take.push_back(ms(taken - start));
        draw.push_back(ms(drawn - taken));
        show.push_back(ms(shown - drawn));
        whole.push_back(ms(shown - start));
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    std::printf("%-9s %-4s take %.2f/%.2f draw %.2f/%.2f show %.2f/%.2f frame %.2f/%.2f ms (median/p99), "
                "cpu %.2f ms a frame (%.0f %% of a core)\n",
                way.name, fade ? "fade" : "play", percentile(take, 50), percentile(take, 99), percentile(draw, 50),
                percentile(draw, 99), percentile(show, 50), percentile(show, 99), percentile(whole, 50),
                percentile(whole, 99), (cpuSeconds() - cpu0) * 1000 / frames, 100 * (cpuSeconds() - cpu0) / wall);
}

WindowHandle openWindow(const char* title, Size size) {
    return WindowHandle(SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.width,
                                         size.height, 0));
}

// Prescaled on the CPU or the GPU and stretched by the renderer, as the
// window does where the renderer draws on a GPU.
void measurePrescaled(SDL_Renderer* renderer, PrescaleWay prescale, bool fade, int frames) {
    PrescaledPicture picture(renderer, prescale);
    measure({prescale == PrescaleWay::OnCpu ? "cpu" : "gpu",
             [&](std::span<const Argb> pixels) { picture.take(pixels, GraphicsPictureSize); },
             [&] {
                 Size output;
                 SDL_GetRendererOutputSize(renderer, &output.width, &output.height);
                 const Rect rect = pictureRect(output);
                 drawStretched(renderer, picture.scaled(prescaleFactors(GraphicsPictureSize, rect)), rect);
             },
             [&] { SDL_RenderPresent(renderer); }},
            fade, frames);
}

// As the yardstick present_only --upload draws: the whole picture uploaded
// and stretched over the window, no prescale.
void measureYardstick(SDL_Renderer* renderer, bool fade, int frames) {
    TextureHandle least(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          GraphicsPictureSize.width, GraphicsPictureSize.height));
    SDL_SetTextureScaleMode(least.get(), SDL_ScaleModeLinear);
    measure({"yardstick",
             [&](std::span<const Argb> pixels) {
                 SDL_UpdateTexture(least.get(), nullptr, pixels.data(), GraphicsPictureSize.width * int{sizeof(Argb)});
             },
             [&] {
                 SDL_RenderClear(renderer);
                 SDL_RenderCopy(renderer, least.get(), nullptr, nullptr);
             },
             [&] { SDL_RenderPresent(renderer); }},
            fade, frames);
}

// Into the window's surface on the CPU, as the window does where the
// renderer draws on the CPU; in a window without a renderer.
void measureSurface(Size size, bool fade, int frames) {
    const WindowHandle window = openWindow("Frame cost, surface", size);
    SurfacePicture picture(window.get());
    if (!picture.ok()) {
        std::puts("surface   (no surface to draw into)");
        return;
    }
    measure({"surface", [&](std::span<const Argb> pixels) { picture.take(pixels, GraphicsPictureSize); },
             [&] { picture.draw(); }, [&] { picture.show(); }},
            fade, frames);
}

}  // namespace

int main(int argc, char** argv) {
    const Size size{argc > 2 ? std::atoi(argv[1]) : 960, argc > 2 ? std::atoi(argv[2]) : 720};
    const int frames = argc > 3 ? std::atoi(argv[3]) : 300;
    SdlSession session(SDL_INIT_VIDEO);
    if (!session.ok()) return 1;
    for (const bool fade : {false, true}) measureSurface(size, fade, frames);
    const WindowHandle window = openWindow("Frame cost", size);
    if (!window) return 1;
    RendererHandle renderer(SDL_CreateRenderer(window.get(), -1, SDL_RENDERER_TARGETTEXTURE));
    if (!renderer) return 1;
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(renderer.get(), &info);
    std::printf("renderer %s, device %s, %dx%d, %d frames; the window's choice: %s\n", info.name,
                rendererDevice(renderer.get()).c_str(), size.width, size.height, frames,
                drawsOnCpu(renderer.get()) ? "surface"
                : prescaleWayFor(renderer.get()) == PrescaleWay::OnCpu ? "cpu" : "gpu");
    for (const bool fade : {false, true}) {
        measurePrescaled(renderer.get(), PrescaleWay::OnCpu, fade, frames);
        measurePrescaled(renderer.get(), PrescaleWay::OnGpu, fade, frames);
        measureYardstick(renderer.get(), fade, frames);
    }
    return 0;
}
