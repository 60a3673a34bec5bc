// SPDX-License-Identifier: Apache-2.0
#include "features/singalong/ScoreManager.h"

#include <memory>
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
#include "features/ui/Popup.h"
#include "ports/Preferences.h"

namespace sc {

namespace {
// Draws a score, stores it and plays the overlay that shows it, then gives control back to the
// caller. A request carries the card's indices and two callbacks; the score is saved before the
// effect starts, so the result does not depend on the animation finishing. RunEffect grows the
// burst and the star, ShowLabel reveals the number and fades the overlay out, and the hand-back
// follows. The overlay takes touches from the request until StopBlocking.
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

// Finds or adds the group on first use, so an effect can be requested before Start has run.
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
        // The indices are taken now, so the score is stored for the card that was sung even if the
        // deck moves on during the effect.
        request.cardIndex = deck.currentSoundCard->dataIndex;
    } else {
        log::Error("Score effect without a current card; the score is not stored");
        // StoreBest treats a negative index as nothing to store and reports success, so the effect
        // still runs and no notice follows.
        request.cardIndex = -1;
    }
    // The card cell is read again at the hand-back: that is the one to redraw.
    request.handBack = [&deck] {
        deck.ExitSingALong();
        if (deck.currentSoundCard) deck.currentSoundCard->Refresh();
    };
    request.notSaved = [&deck](bool noSpace) {
        if (!deck.popup) return;
        if (noSpace) {
            deck.popup->StorageFullPopup();
        } else {
            deck.popup->Pop(PopupType::Information, "Notice.Title", "Notice.NotSaved", false, "");
        }
    };
    DoScoreEffect(std::move(request));
}

// Returns false only when a write was tried and failed. noSpace is written only for a
// PreferencesError, so the caller must set it beforehand.
bool ScoreManager::StoreBest(int packIndex, int cardIndex, bool& noSpace) {
    if (cardIndex < 0) return true;
    const std::string key = ScoreKey(packIndex, cardIndex);
    try {
        prefs_.RaiseInt(key, score);
        return true;
    } catch (const PreferencesError& e) {
        noSpace = e.NoSpace();
        log::Error("Score {} of {} not saved: {}", score, key, e.what());
    } catch (const std::exception& e) {
        log::Error("Score {} of {} not saved: {}", score, key, e.what());
    }
    return false;
}

void ScoreManager::DoScoreEffect(Request request) {
    CanvasGroup& group = Group();
    group.interactable = true;
    group.blocksRaycasts = true;

    // The score is a random draw with both limits included; nothing of the singing enters it.
    score = std::uniform_int_distribution<int>(kMinScore, kMaxScore)(rng_);
    bool noSpace = false;
    std::function<void()> notSaved;
    if (!StoreBest(request.packIndex, request.cardIndex, noSpace) && request.notSaved) {
        // The reason is bound in now, because the notice is shown only at the hand-back.
        notSaved = [notSaved = std::move(request.notSaved), noSpace] { notSaved(noSpace); };
    }
    // Run once, whichever way the effect ends.
    const std::function<void()> handBack = [handBack = std::move(request.handBack),
                                            notSaved = std::move(notSaved),
                                            done = std::make_shared<bool>(false)] {
        // Copies of this function share the flag through the shared pointer. RunEffect gets one
        // copy and the catch below calls another, so the callbacks run once even if both are
        // reached.
        if (*done) return;
        *done = true;
        // The caller leaves sing-along first, then the notice about the unsaved score appears.
        if (handBack) handBack();
        if (notSaved) notSaved();
    };
    try {
        RunEffect(handBack);
    } catch (const std::exception& e) {
        // Nothing may leave the overlay blocking every touch: the deck gets control back now.
        log::Error("Score effect stopped: {}", e.what());
        // Killed before the alpha is set, or a fade already started would bring the overlay back.
        GetRuntime().Tweens().Kill(&group);
        group.alpha = 0;
        StopBlocking();
        handBack();
    }
}

void ScoreManager::StopBlocking() {
    CanvasGroup& group = Group();
    group.interactable = false;
    group.blocksRaycasts = false;
}

void ScoreManager::RunEffect(std::function<void()> handBack) {
    TweenManager& tw = GetRuntime().Tweens();
    CanvasGroup& group = Group();
    if (scoreLabel && scoreLabel->text) {
        scoreLabel->text->SetText(std::to_string(score));
        scoreLabel->text->color = kLabelHidden;
    }
    tw.Fade(group, 1, kOverlayInSeconds);
    // The sound has its own routine, so its delay does not hold up the animation.
    GetRuntime().Routines().Start(PlaySound(), this);

    for (Node* n : {effectImage, scoreStar}) {
        if (n) n->localScale = {kStartScale, kStartScale, 0};
    }
    if (effectImage)
        tw.Scale(*effectImage, 1, kBurstSeconds).SetDelay(kBurstDelay).SetEase(Ease::OutElastic);

    // The life token is checked before this is touched, since the component may be gone when the
    // star's tween completes. In that case the hand-back is dropped too.
    auto next = [this, alive = LifeToken(), handBack = std::move(handBack)]() mutable {
        if (!alive.expired()) ShowLabel(std::move(handBack));
    };
    if (scoreStar) {
        tw.Scale(*scoreStar, 1, kStarSeconds)
            .SetDelay(kStarDelay)
            .SetEase(Ease::OutBounce)
            .OnComplete(std::move(next));
    } else {
        // Without a star there is no tween to wait for, so the label step follows at once.
        next();
    }
}

void ScoreManager::ShowLabel(std::function<void()> handBack) {
    TweenManager& tw = GetRuntime().Tweens();
    CanvasGroup& group = Group();
    if (scoreLabel && scoreLabel->text) tw.Color(*scoreLabel->text, kLabelShown, kLabelSeconds);
    // The delay keeps the overlay up for kHoldSeconds, counted from the start of the label's
    // reveal and not from its end.
    tw.Fade(group, 0, kOverlayOutSeconds)
        .SetDelay(kHoldSeconds)
        .OnComplete([this, alive = LifeToken(), handBack = std::move(handBack)] {
            if (alive.expired()) return;
            // Touches are released before the hand-back, so the caller's code already finds the
            // overlay out of the way.
            StopBlocking();
            handBack();
        });
}

Routine ScoreManager::PlaySound() {
    co_await WaitSeconds{kSoundDelay};
    // The audio manager is looked up after the wait, so the one current at that moment plays the
    // sound.
    AudioManager::Current().Play(kWinSound);
}

}  // namespace sc
