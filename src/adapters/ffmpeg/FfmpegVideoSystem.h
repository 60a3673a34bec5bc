// SPDX-License-Identifier: Apache-2.0
#pragma once
// The FFmpeg video system: players that decode clip files on worker threads into streaming IYUV
// textures. Update, on the main thread once a frame, uploads the frames due and raises the
// players' end-of-clip events. A clip's audio track plays through the audio system as a streaming
// voice, and its pictures follow what has been heard of it (see FfmpegVideoPlayer).

#include <cstddef>
#include <memory>
#include <vector>

#include "ports/Audio.h"
#include "ports/Renderer.h"
#include "ports/VideoPlayer.h"

namespace sc {

class FfmpegVideoPlayer;

struct VideoSystemOptions {
    // Headless runs: Update waits for the worker (the open, the first frame, the frame due now,
    // or the end), so playback follows the virtual clock exactly. Each wait is bounded by
    // waitTimeoutSeconds; a clip that takes longer is simply shown late.
    bool deterministic = false;
    int decodeThreads = 1;  // 0 lets FFmpeg choose
    size_t frameQueue = 8;  // decoded frames held ahead of the one on screen
    double waitTimeoutSeconds = 5.0;
    double audioBufferSeconds = 2.0;
};

class FfmpegVideoSystem final : public IVideoSystem {
public:
    // `audio` may be null: clips then play without sound and follow the app time. It must
    // outlive the system and its players.
    FfmpegVideoSystem(IRenderer& renderer, IAudioSystem* audio, VideoSystemOptions options);
    ~FfmpegVideoSystem() override;

    std::shared_ptr<IVideoPlayer> CreatePlayer() override;
    void Update(double now) override;

private:
    IRenderer& renderer_;
    IAudioSystem* audio_;
    VideoSystemOptions options_;
    std::vector<std::weak_ptr<FfmpegVideoPlayer>> players_;
    std::vector<std::shared_ptr<FfmpegVideoPlayer>> updating_;  // reused each frame
};

// Clips play their sound through `audio` (may be null: no sound), which must outlive the system.
std::unique_ptr<IVideoSystem> CreateFfmpegVideoSystem(IRenderer& renderer, IAudioSystem* audio,
                                                      VideoSystemOptions options = {});

}  // namespace sc
