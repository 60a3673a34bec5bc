// SPDX-License-Identifier: Apache-2.0
#include "features/shell/Splash.h"

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "ports/VideoPlayer.h"

namespace sc {

// Plays the splash clip over the camera image and moves on to the main scene after a fade. Start
// publishes the player as vp and hooks the end of the clip, Update copies the player's picture and
// alpha to the node, and OnVideoFinished fades that alpha. Until Start has run vp is null, which
// the getters and handlers allow for.
Splash::Splash(std::shared_ptr<IVideoPlayer> player) : player_(std::move(player)) {
    Expose("vp", [this] { return ViewOf(vpView_, vp); });
    ExposeField("fadesStarted", &fadesStarted);
    Expose("cameraAlpha",
           [this] { return FieldValue{vp ? static_cast<double>(vp->CameraAlpha()) : 0.0}; });
    Expose("isPlaying", [this] { return FieldValue{vp && vp->IsPlaying()}; });
}

Splash::~Splash() {
    // The handler captures this, and the shared player may outlive the component.
    if (player_) player_->loopPointReached = nullptr;
}

void Splash::Start() {
    vp = player_.get();
    vp->loopPointReached = [this](IVideoPlayer& p) { OnVideoFinished(p); };
}

void Splash::Update() {
    // The clip is drawn over the camera image with the player's camera alpha.
    if (Node* n = &GetNode(); n->rawImage && vp) {
        n->rawImage->texture = vp->Texture();
        n->rawImage->color.a = vp->CameraAlpha();
    }
}

void Splash::OnAppBackground() {
    // Remembering whether the clip was playing keeps the return from starting one that had already
    // stopped.
    pausedAway_ = vp && vp->IsPlaying();
    if (pausedAway_) vp->Pause();
}

void Splash::OnAppForeground() {
    if (pausedAway_ && vp) vp->Play();
    pausedAway_ = false;
}

void Splash::OnVideoFinished(IVideoPlayer& player) {
    ++fadesStarted;
    IVideoPlayer* p = &player;
    Runtime& rt = GetRuntime();
    rt.Tweens()
        .Float(
            p, [p] { return p->CameraAlpha(); }, [p](float a) { p->SetCameraAlpha(a); }, 0.0f,
            kFadeSeconds, p)
        .OnComplete([&rt] { rt.LoadScene(kMainScene); });
}

}  // namespace sc
