// pelmorath-bench-sdl-floor: the least an SDL program does to show a
// 1920x1080 picture through the window framebuffer the viewer uses (no
// renderer), once at start and once per key. The viewer rows of ./bench hold
// the viewer against it.
//
// Every picture is one colour that no other picture has, so a watcher that
// reads a few rows of the window can tell the pictures apart: D (or any key
// but Z and Q) shows the next, Z the first again, Q ends the program.
#include <SDL.h>

#include <cstdint>
#include <cstdio>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

bool Present(SDL_Window* window, uint32_t count) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr) return false;
    // Never black: a watcher takes black rows for a window not drawn yet.
    const uint32_t colour = 0x202020u + (count & 0xFFFFFu);
    SDL_FillRect(surface, nullptr,
                 SDL_MapRGB(surface->format, static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8),
                            static_cast<Uint8>(colour)));
    return SDL_UpdateWindowSurface(window) == 0;
}

}  // namespace

int main(int, char**) {
    // The viewer's own setting: without it SDL makes the X window again when
    // the framebuffer is first asked for.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "pelmorath-bench-sdl-floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("pelmorath-bench-sdl-floor", 0, 0, Width, Height, SDL_WINDOW_SHOWN);
    if (window == nullptr || !Present(window, 0)) {
        std::fprintf(stderr, "pelmorath-bench-sdl-floor: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    uint32_t count = 0;
    SDL_Event event;
    bool running = true;
    while (running && SDL_WaitEvent(&event)) {
        if (event.type == SDL_QUIT) break;
        if (event.type != SDL_KEYDOWN) continue;
        switch (event.key.keysym.sym) {
            case SDLK_q:
                running = false;
                continue;
            case SDLK_z:
                count = 0;
                break;
            default:
                ++count;
                break;
        }
        Present(window, count);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
