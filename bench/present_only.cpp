// The least an SDL2 program does to show a 320x200 picture: one window, one
// texture, presented at the display's refresh until the window is closed or
// the given number of seconds has passed. The yardstick for the game's CPU
// use and pacing.
//
//   present_only [SECONDS] [--upload] [--fullscreen] [--log FILE]
//
// --upload changes the picture before every present, uploads it and
// stretches it smoothly to the window, as the game's window must at least
// do during play. --log writes the present log that stats.py reads: a grid
// point ("due") and a present for each refresh, with the time spent.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

struct Options {
    double seconds = 10.0;
    bool upload = false;
    bool fullscreen = false;
    const char* log = nullptr;
};

Options parse(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--upload") == 0) o.upload = true;
        else if (std::strcmp(argv[i], "--fullscreen") == 0) o.fullscreen = true;
        else if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) o.log = argv[++i];
        else o.seconds = std::atof(argv[i]);
    }
    return o;
}

// A picture that differs on every frame: a diagonal pattern moving along.
void paint(Uint32* pixels, int frame) {
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            pixels[y * 320 + x] = 0xFF000000u | static_cast<Uint32>((x + y + frame) * 2654435761u >> 8);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    const Uint32 flags = SDL_WINDOW_RESIZABLE | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    SDL_Window* window =
        SDL_CreateWindow("Present only", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720, flags);
    SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    if (window == nullptr || renderer == nullptr) return 1;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (options.upload) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    static Uint32 pixels[320 * 200];
    paint(pixels, 0);
    SDL_UpdateTexture(texture, nullptr, pixels, 320 * 4);

    SDL_DisplayMode mode{};
    const int hz = SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    const Uint64 frequency = SDL_GetPerformanceFrequency();
    const Uint64 frame = frequency / static_cast<Uint64>(hz);
    const Uint64 start = SDL_GetPerformanceCounter();
    const Uint64 end = start + static_cast<Uint64>(options.seconds * static_cast<double>(frequency));
    const auto micros = [&](Uint64 t) { return static_cast<long long>((t - start) * 1000000 / frequency); };

    std::FILE* log = options.log != nullptr ? std::fopen(options.log, "w") : nullptr;
    if (log != nullptr) {
        SDL_RendererInfo info{};
        SDL_GetRendererInfo(renderer, &info);
        std::fprintf(log, "renderer %s vsync %d refresh %d\n", info.name,
                     (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0 ? 1 : 0, hz);
    }
    Uint64 next = start;
    for (int count = 1; SDL_GetPerformanceCounter() < end; ++count) {
        SDL_Event event;
        bool running = true;
        while (SDL_PollEvent(&event)) running = running && event.type != SDL_QUIT;
        if (!running) break;
        const Uint64 begun = SDL_GetPerformanceCounter();
        if (log != nullptr) std::fprintf(log, "due %lld %d\n", micros(next), options.upload ? count : 0);
        if (options.upload) {
            paint(pixels, count);
            SDL_UpdateTexture(texture, nullptr, pixels, 320 * 4);
        }
        const Uint64 taken = SDL_GetPerformanceCounter();
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        const Uint64 drawn = SDL_GetPerformanceCounter();
        SDL_RenderPresent(renderer);
        if (log != nullptr) {
            const Uint64 now = SDL_GetPerformanceCounter();
            std::fprintf(log, "present %lld %d %lld %lld %lld %lld\n", micros(now), options.upload ? count : 0,
                         micros(now) - micros(begun), micros(taken) - micros(begun), micros(drawn) - micros(taken),
                         micros(now) - micros(drawn));
        }
        // Where the present does not wait for the refresh, wait here, until
        // the grid point or a little after it.
        next += frame;
        const Uint64 now = SDL_GetPerformanceCounter();
        if (next > now) SDL_Delay(static_cast<Uint32>(((next - now) * 1000 + frequency - 1) / frequency));
        else next = now;
    }
    if (log != nullptr) std::fclose(log);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
