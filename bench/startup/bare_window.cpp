// The least an SDL2 program does before its first frame: start video, open a window of the
// game's size, make a renderer, clear, present, quit. The floors of the start-up measure, one
// for each way the game draws its window:
//   (no flag)     SDL's default renderer of the window (OpenGL where there is one)
//   --software    SDL's software renderer drawing straight into the window's own surface, with
//                 SDL_FRAMEBUFFER_ACCELERATION=0 as the game sets it (no texture of another
//                 renderer under the surface)
// With --picture the frame also draws one translucent 640 x 1136 picture over the clear,
// scaled into the window as the game draws its screens: what drawing any picture costs on top
// of the bare window (through OpenGL: the shader compiled at the first textured draw and the
// texture's copy in the driver; in software: the texture's copy and one scaled blend).
// With --headless it draws its frame into an off-screen 640 x 1136 surface through SDL's
// software renderer instead, as the game's headless mode does. Like the game, it says
// "first frame presented" on stderr once its frame is presented.
#include <SDL.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int drawOffscreen() {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 640, 1136, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "off-screen renderer: %s\n", SDL_GetError());
        SDL_FreeSurface(surface);
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 242, 238, 228, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::fputs("first frame presented\n", stderr);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
    return 0;
}

// A 640 x 1136 picture of soft gradients, a little translucent, drawn over the whole window.
bool drawPicture(SDL_Renderer* renderer) {
    constexpr int kWidth = 640, kHeight = 1136;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kWidth, kHeight);
    if (!texture) return false;
    std::vector<uint8_t> pixels(size_t(kWidth) * kHeight * 4);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            uint8_t* p = &pixels[(size_t(y) * kWidth + x) * 4];
            p[0] = uint8_t(x * 255 / kWidth);
            p[1] = uint8_t(y * 255 / kHeight);
            p[2] = 160;
            p[3] = 230;
        }
    }
    SDL_UpdateTexture(texture, nullptr, pixels.data(), kWidth * 4);
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const bool drawn = SDL_RenderCopy(renderer, texture, nullptr, nullptr) == 0;
    SDL_RenderFlush(renderer);  // drawn before the texture goes
    SDL_DestroyTexture(texture);
    return drawn;
}

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], flag) == 0) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (hasFlag(argc, argv, "--headless")) return drawOffscreen();
    const bool picture = hasFlag(argc, argv, "--picture");
    const bool software = hasFlag(argc, argv, "--software");
    if (software) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = nullptr;
    if (window) {
        renderer = software ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE)
                            : SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC);
    }
    if (!renderer) {
        std::fprintf(stderr, "window or renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 242, 238, 228, 255);
    SDL_RenderClear(renderer);
    if (picture && !drawPicture(renderer)) std::fprintf(stderr, "picture not drawn: %s\n", SDL_GetError());
    SDL_RenderPresent(renderer);
    std::fputs("first frame presented\n", stderr);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
