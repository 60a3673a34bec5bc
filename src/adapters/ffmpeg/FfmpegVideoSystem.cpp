// SPDX-License-Identifier: Apache-2.0
#include "adapters/ffmpeg/FfmpegVideoSystem.h"

#include <algorithm>

#include "adapters/ffmpeg/FfmpegVideoPlayer.h"

namespace sc {

// Creates players and passes each Update on to those still alive. Only weak references are kept
// between passes, so a player lives as long as its users hold it.
FfmpegVideoSystem::FfmpegVideoSystem(IRenderer& renderer, IAudioSystem* audio,
                                     VideoSystemOptions options)
    : renderer_(renderer), audio_(audio), options_(options) {}

FfmpegVideoSystem::~FfmpegVideoSystem() = default;

std::shared_ptr<IVideoPlayer> FfmpegVideoSystem::CreatePlayer() {
    auto player = std::make_shared<FfmpegVideoPlayer>(renderer_, audio_, options_);
    players_.push_back(player);
    return player;
}

void FfmpegVideoSystem::Update(double now) {
    // Hold every live player for the whole pass: an end-of-clip handler may drop its player or
    // create another one.
    updating_.clear();
    for (const auto& weak : players_) {
        if (auto player = weak.lock()) updating_.push_back(std::move(player));
    }
    std::erase_if(players_, [](const auto& weak) { return weak.expired(); });
    // A player created by a handler joins players_, not the list being walked, so the iteration
    // stays valid and the newcomer gets its first Update in the next pass.
    for (const auto& player : updating_) player->Update(now);
    // Players dropped by their users during the pass are destroyed here, after their own Update
    // has returned.
    updating_.clear();
}

std::unique_ptr<IVideoSystem> CreateFfmpegVideoSystem(IRenderer& renderer, IAudioSystem* audio,
                                                      VideoSystemOptions options) {
    return std::make_unique<FfmpegVideoSystem>(renderer, audio, options);
}

}  // namespace sc
