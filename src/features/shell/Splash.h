// SPDX-License-Identifier: Apache-2.0
#pragma once
// Splash: shows the splash clip, and when it ends fades the player's camera alpha to 0 over one
// second, then loads "MainScene". A clip that never ends (missing or unplayable) keeps the splash
// on screen; the player logs why. The clip waits while the user is away from the app and goes on
// when they come back (it has no play button of its own).

#include <memory>

#include "engine/automation/PartViews.h"
#include "engine/scene/Component.h"

namespace sc {

class IVideoPlayer;

class Splash : public Component {
public:
    static constexpr const char* kTypeName = "Splash";
    static constexpr const char* kMainScene = "MainScene";
    static constexpr float kFadeSeconds = 1.0f;

    // `player` is the video player on the splash's own object; it starts the clip by itself.
    explicit Splash(std::shared_ptr<IVideoPlayer> player);
    ~Splash() override;

    IVideoPlayer* vp = nullptr;
    int fadesStarted = 0;

    void Start() override;
    void Update() override;
    void OnAppBackground() override;
    void OnAppForeground() override;
    void OnVideoFinished(IVideoPlayer& player);

private:
    std::shared_ptr<IVideoPlayer> player_;
    bool pausedAway_ = false;  // the clip was playing when the user left
    VideoPlayerView vpView_{[this] { return static_cast<const IVideoPlayer*>(vp); }};
};

}  // namespace sc
