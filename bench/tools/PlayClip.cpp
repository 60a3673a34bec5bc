// SPDX-License-Identifier: Apache-2.0
// A decode driver: plays a clip through the app's video system as fast as it decodes, a number of
// times, and uploads every picture (into a texture that copies the planes, as a streaming texture
// upload does), with the sound track decoded into a silent mixer. bench/bench_report.py starts it
// the way it starts `ffmpeg -threads 1 -stream_loop N-1 -i CLIP -f null -`, so that the two are
// compared as whole processes.
//
//   sc_play_clip CLIP PLAYS

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "adapters/ffmpeg/FfmpegVideoSystem.h"
#include "base/Log.h"
#include "bench/CopyRenderer.h"
#include "host/AudioComposition.h"

namespace {

using namespace sc;

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CLIP PLAYS\n", argv[0]);
        return 2;
    }
    const std::string clip = argv[1];
    const int plays = std::atoi(argv[2]);
    log::SetConsoleLevel(spdlog::level::warn);
    bench::CopyRenderer renderer(1920, 1080);
    VideoSystemOptions options;
    options.deterministic = true;  // every picture is waited for
    options.decodeThreads = 1;
    auto audio = CreateAudioSystem(AudioOutputKind::Null);
    auto system = CreateFfmpegVideoSystem(renderer, audio.get(), options);
    auto player = system->CreatePlayer();
    bool ended = false;
    player->loopPointReached = [&](IVideoPlayer&) { ended = true; };
    player->SetUrl(clip);
    long pictures = 0;
    double now = 0;
    for (int play = 0; play < plays; ++play) {
        ended = false;
        player->Play();
        system->Update(now);
        if (!player->IsPrepared()) {
            std::fprintf(stderr, "%s: %s\n", clip.c_str(), player->LastError().c_str());
            return 1;
        }
        // One app frame per picture, each drawn.
        const double step = player->FrameRate() > 0 ? 1.0 / player->FrameRate() : 1.0 / 30;
        while (!ended) {
            if (auto texture = player->Texture()) texture->PrepareToDraw();
            system->Update(now += step);
        }
        pictures += static_cast<long>(player->FrameCount());
    }
    const auto* texture = dynamic_cast<const bench::CopyTexture*>(player->Texture().get());
    std::printf("%s: %d plays, %ld pictures, %ld uploaded\n", clip.c_str(), plays, pictures,
                texture ? texture->uploads : 0L);
    return 0;
}
