// The floor of start-up: a program that loads the same libraries as soundcards (SDL2 with its
// image and font libraries, FFmpeg, libcurl, SQLite, libzip), opens the same offscreen window with
// SDL's software renderer and presents one frame, then prints the line the app prints at the end
// of its main scene's first frame. bench/bench_report.py times both from the process start to that
// line, in the same run.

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

#include <cstdio>

int main() {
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
