#include "platform/ffmpeg/FfmpegVideoSystem.h"

#include <algorithm>

#include "platform/audio/MixerAudioSystem.h"
#include "platform/ffmpeg/FfmpegVideoPlayer.h"

namespace sc {

FfmpegVideoSystem::FfmpegVideoSystem(IRenderer& renderer, std::shared_ptr<Mixer> mixer,
                                     VideoSystemOptions options)
    : renderer_(renderer), mixer_(std::move(mixer)), options_(options) {}

FfmpegVideoSystem::~FfmpegVideoSystem() = default;

std::shared_ptr<IVideoPlayer> FfmpegVideoSystem::CreatePlayer() {
    auto player = std::make_shared<FfmpegVideoPlayer>(renderer_, mixer_, options_);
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
    // Walks `updating_`, not `players_`, because a handler that creates a player grows `players_`.
    // The new player gets its first Update in the next pass.
    for (const auto& player : updating_) player->Update(now);
    updating_.clear();
}

std::unique_ptr<IVideoSystem> CreateFfmpegVideoSystem(IRenderer& renderer, IAudioSystem& audio,
                                                      VideoSystemOptions options) {
    auto* mixerSystem = dynamic_cast<MixerAudioSystem*>(&audio);
    return CreateFfmpegVideoSystem(renderer, mixerSystem ? mixerSystem->GetMixer() : nullptr,
                                   options);
}

std::unique_ptr<IVideoSystem> CreateFfmpegVideoSystem(IRenderer& renderer,
                                                      std::shared_ptr<Mixer> mixer,
                                                      VideoSystemOptions options) {
    return std::make_unique<FfmpegVideoSystem>(renderer, std::move(mixer), options);
}

}  // namespace sc
