// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/ScoreManager.h"

#include <string>
#include <utility>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/AudioManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/catalogue/NamingRules.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "ports/Preferences.h"

namespace sc {

namespace {
constexpr Color kLabelHidden{1, 1, 1, 0};
constexpr Color kLabelShown{1, 1, 1, 1};
}  // namespace

ScoreManager::ScoreManager(IPreferences& prefs) : prefs_(prefs) {
    ExposeField("score", &score);
    Expose("rootGroup", [this] { return ViewOf(rootGroupView_, rootGroup); });
    ExposeField("effectImage", &effectImage);
    ExposeField("scoreStar", &scoreStar);
    ExposeField("scoreLabel", &scoreLabel);
    Expose("alpha", [this] {
        return rootGroup ? FieldValue{static_cast<double>(rootGroup->alpha)} : FieldValue{};
    });
    Expose("interactable",
           [this] { return rootGroup ? FieldValue{rootGroup->interactable} : FieldValue{}; });
    Expose("blocksRaycasts",
           [this] { return rootGroup ? FieldValue{rootGroup->blocksRaycasts} : FieldValue{}; });
}

ScoreManager::ScoreManager(AppContext& context) : ScoreManager(context.prefs) {}

CanvasGroup& ScoreManager::Group() {
    if (!rootGroup) {
        Node& node = GetNode();
        rootGroup = node.canvasGroup ? node.canvasGroup.get() : &node.AddCanvasGroup();
    }
    return *rootGroup;
}

void ScoreManager::Start() {
    GetRuntime().Tweens().Fade(Group(), 0, kSetUpFadeSeconds);
}

void ScoreManager::DoScoreEffect(SoundCardDeck& deck) {
    Request request;
    request.packIndex = deck.CurrentPackIndex();
    if (deck.currentSoundCard) {
        request.cardIndex = deck.currentSoundCard->dataIndex;
    } else {
        log::Error("Score effect without a current card; the score is not stored");
        request.cardIndex = -1;
    }
    // The card cell is read again at the hand-back: that is the one to redraw.
    request.handBack = [&deck] {
        deck.ExitSingALong();
        if (deck.currentSoundCard) deck.currentSoundCard->Refresh();
    };
    DoScoreEffect(std::move(request));
}

void ScoreManager::StoreBest(int packIndex, int cardIndex) {
    if (cardIndex < 0) return;
    const std::string key = ScoreKey(packIndex, cardIndex);
    if (score > prefs_.GetInt(key, 0)) prefs_.SetInt(key, score);
}

void ScoreManager::DoScoreEffect(Request request) {
    TweenManager& tw = GetRuntime().Tweens();
    CanvasGroup& group = Group();
    group.interactable = true;
    group.blocksRaycasts = true;

    score = std::uniform_int_distribution<int>(kMinScore, kMaxScore)(rng_);
    StoreBest(request.packIndex, request.cardIndex);

    if (scoreLabel && scoreLabel->text) {
        scoreLabel->text->SetText(std::to_string(score));
        scoreLabel->text->color = kLabelHidden;
    }
    tw.Fade(group, 1, kOverlayInSeconds);
    GetRuntime().Routines().Start(PlaySound(), this);

    for (Node* n : {effectImage, scoreStar}) {
        if (n) n->localScale = {kStartScale, kStartScale, 0};
    }
    if (effectImage)
        tw.Scale(*effectImage, 1, kBurstSeconds).SetDelay(kBurstDelay).SetEase(Ease::OutElastic);

    auto next = [this, alive = LifeToken(), handBack = std::move(request.handBack)]() mutable {
        if (!alive.expired()) ShowLabel(std::move(handBack));
    };
    if (scoreStar) {
        tw.Scale(*scoreStar, 1, kStarSeconds)
            .SetDelay(kStarDelay)
            .SetEase(Ease::OutBounce)
            .OnComplete(std::move(next));
    } else {
        next();
    }
}

void ScoreManager::ShowLabel(std::function<void()> handBack) {
    TweenManager& tw = GetRuntime().Tweens();
    CanvasGroup& group = Group();
    if (scoreLabel && scoreLabel->text) tw.Color(*scoreLabel->text, kLabelShown, kLabelSeconds);
    tw.Fade(group, 0, kOverlayOutSeconds)
        .SetDelay(kHoldSeconds)
        .OnComplete([&group, handBack = std::move(handBack)] {
            group.interactable = false;
            group.blocksRaycasts = false;
            if (handBack) handBack();
        });
}

Routine ScoreManager::PlaySound() {
    co_await WaitSeconds{kSoundDelay};
    AudioManager::Current().Play(kWinSound);
}

}  // namespace sc
