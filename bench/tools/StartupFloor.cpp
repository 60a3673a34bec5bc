// SPDX-License-Identifier: Apache-2.0
// The floor of start-up: a program that loads the same libraries as soundcards (SDL2 with its
// image and font libraries, FFmpeg, libcurl, SQLite, libzip), opens the same offscreen window with
// SDL's software renderer and presents one frame, then prints the line the app prints at the end
// of its main scene's first frame. bench/bench_report.py times both from the process start to that
// line, in the same run.
//
//   sc_startup_floor                 the floor
//   sc_startup_floor --decode PNG    the median time one picture takes to decode as the app's
//                                    renderer decodes an atlas page (PNG to ARGB8888), over 5
//                                    tries, and the time the first one took to become a texture
//                                    of SDL's software renderer

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>
#include <curl/curl.h>
#include <sqlite3.h>
#include <zip.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double Ms(std::chrono::steady_clock::time_point from) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from)
        .count();
}

int Decode(const char* path) {
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    IMG_Init(IMG_INIT_PNG);
    SDL_Window* window = SDL_CreateWindow("decode", 0, 0, 64, 64, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) return 1;
    std::vector<double> decode, texture;
    for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        SDL_Surface* loaded = IMG_Load(path);
        if (!loaded) return 1;
        SDL_Surface* surface = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(loaded);
        decode.push_back(Ms(start));
        start = std::chrono::steady_clock::now();
        SDL_Texture* made = SDL_CreateTextureFromSurface(renderer, surface);
        SDL_FreeSurface(surface);
        texture.push_back(Ms(start));
        SDL_DestroyTexture(made);
    }
    // The first texture is made in fresh memory, as at start-up; later ones reuse the freed pages.
    const double firstTexture = texture[0];
    std::sort(decode.begin(), decode.end());
    std::printf("decode %.1f ms, texture %.1f ms\n", decode[2], firstTexture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--decode") == 0) return Decode(argv[2]);
    // One call into each library, so that none is dropped from the link and each is loaded and
    // relocated as in the app.
    const unsigned versions = avformat_version() ^ avcodec_version() ^ swscale_version() ^
                              swresample_version() ^
                              static_cast<unsigned>(sqlite3_libversion_number());
    const char* curl = curl_version();
    const char* zip = zip_libzip_version();
    const SDL_version* image = IMG_Linked_Version();
    const SDL_version* ttf = TTF_Linked_Version();

    // As the app's headless host does.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window =
        SDL_CreateWindow("floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 1920, 1080, 0);
    SDL_Renderer* renderer =
        window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "SDL: %s\n", SDL_GetError());
        return 1;
    }
    SDL_SetRenderDrawColor(renderer, 250, 242, 224, 255);
    SDL_RenderClear(renderer);
    SDL_RenderPresent(renderer);
    std::printf("First frame done: floor (%x %s %s %d %d)\n", versions, curl ? "curl" : "",
                zip ? zip : "", image ? image->major : 0, ttf ? ttf->major : 0);
    std::fflush(stdout);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
