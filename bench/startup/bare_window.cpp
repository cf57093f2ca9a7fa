// The least an SDL2 program does before its first frame: start video, open a window of the
// game's size, make a renderer, clear, present, quit. With --headless it draws its frame into
// an off-screen 640 x 1136 surface through SDL's software renderer instead, as the game's
// headless mode does. With --textured the window's frame also draws one translucent 640 x 1136
// picture over the clear, scaled into the window as the game draws its screens: what drawing
// any picture costs on top of the bare window (with Mesa's software GL, the shader compiled at
// the first textured draw and the texture's copy in the driver). Like the game, it says "first
// frame presented" on stderr once its frame is presented. The start-up measure compares the
// game against this.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--headless") == 0) return drawOffscreen();
    const bool textured = argc > 1 && std::strcmp(argv[1], "--textured") == 0;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "SDL_Init: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 450, 800,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_PRESENTVSYNC) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "window or renderer: %s\n", SDL_GetError());
        SDL_Quit();
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 242, 238, 228, 255);
    SDL_RenderClear(renderer);
    if (textured && !drawPicture(renderer)) std::fprintf(stderr, "picture not drawn: %s\n", SDL_GetError());
    SDL_RenderPresent(renderer);
    std::fputs("first frame presented\n", stderr);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
