// SPDX-License-Identifier: Apache-2.0
#include "features/deck/SoundCard.h"

#include <cmath>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/AtlasManager.h"
#include "core/AudioManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/ScrollRect.h"
#include "features/catalogue/NamingRules.h"
#include "features/deck/HandGuide.h"
#include "features/deck/SoundCardDeck.h"
#include "features/singalong/MicInput.h"
#include "features/singalong/MicManager.h"
#include "features/singalong/Star.h"
#include "features/singalong/StarContainer.h"
#include "features/video/AdjustVideo.h"
#include "ports/Audio.h"
#include "ports/Preferences.h"

namespace sc {

SoundCard::SoundCard() {
    ExposeField("image", &image);
    ExposeField("index", &index);
    ExposeField("isDock", &isDock);
    ExposeField("isTryDock", &isTryDock);
    ExposeField("scoreStar", &scoreStar);
    ExposeField("starBack", &starBack);
    ExposeField("scoreLabel", &scoreLabel);
    ExposeField("deck", &deck);
    ExposeField("parentScrollRect", &parentScrollRect);
    Expose("model", [this] { return FieldValue{static_cast<const Reflectable*>(model)}; });
    Expose("isMoving", [this] { return FieldValue{IsMoving()}; });
    Expose("isDockDone", [this] { return FieldValue{IsDockDone()}; });
}

Color SoundCard::ScoreColor(int value) {
    // Unsigned comparisons: any negative value falls into the last band.
    if (static_cast<unsigned>(value - 70) <= 9u) return {0.17f, 1, 0.17f, 1};
    if (static_cast<unsigned>(value - 80) <= 9u) return {1, 0.85f, 0.17f, 1};
    return {1, 0.17f, 1, 1};
}

void SoundCard::Init(SoundCardDeck& parent, ModelSoundCard& cardModel, int cardIndex) {
    deck = &parent;
    parentScrollRect = parent.scroller ? &parent.scroller->GetScrollRect() : nullptr;
    model = &cardModel;
    index = cardIndex;
    Refresh();
}

void SoundCard::Refresh() {
    const std::string prefix = deck->CurrentPrefix();
    const std::string name =
        model->isFront ? CardSpriteName(prefix, index + 1) : CardBackSpriteName(prefix, index + 1);
    if (image && image->image) {
        image->image->sprite = AtlasManager::CardSprite(name);
        image->image->color = Color::White();
    }
    LoadScore(index);
}

void SoundCard::LoadScore(int i) {
    const int value = deck->Context().prefs.GetInt(ScoreKey(deck->CurrentPackIndex(), i), 0);
    if (value == 0) {
        const Color hidden{1, 1, 1, 0};
        if (starBack) starBack->image->color = hidden;
        if (scoreStar) scoreStar->image->color = hidden;
        if (scoreLabel) scoreLabel->text->color = hidden;
        return;
    }
    if (scoreLabel) {
        scoreLabel->text->SetText(std::to_string(value));
        scoreLabel->text->color = Color::White();
    }
    if (scoreStar) scoreStar->image->color = ScoreColor(value);
    if (starBack) starBack->image->color = Color::White();
}

bool SoundCard::IsCurrent() const {
    return deck->currentSoundCard == this;
}

void SoundCard::OnBeginDrag(PointerEventData& e) {
    // One card is pulled at a time: a drag that begins while another finger pulls a card or
    // swipes the row is left out, and the first goes on undisturbed.
    if (deck->IsPulledByAnotherPointer(e.pointerId)) {
        e.pointerDrag = nullptr;
        return;
    }
    log::Info("BeginDrag");
    // A release answers to the pull of its own gesture only: a stale flag from an earlier gesture
    // would spring back (and reset the deck) a card that this gesture never moved.
    isTryDock = false;
    if (parentScrollRect) {
        parentScrollRect->OnBeginDrag(e);
        deck->buttonFlip->button->interactable = false;
    }
}

void SoundCard::OnDrag(PointerEventData& e) {
    Node& n = GetNode();
    const float y = n.LocalPosition().y;
    if (std::fabs(e.delta.x) > std::fabs(e.delta.y) && std::fabs(y - kRowY) <= kRowTolerance &&
        parentScrollRect && !isDock) {
        parentScrollRect->OnDrag(e);
        isTryDock = false;
        return;
    }
    const float dy = e.delta.y;
    // Only the centred card (or the docked one) follows the finger down; its neighbours show
    // beside it but are not the deck's current card.
    const bool mine = isDock || IsCurrent();
    if ((deck->canDrag && mine) || isDock) {
        isTryDock = true;
        GetRuntime().Tweens().CompleteAndKill(&n);
        const Vec3 w = n.WorldPosition();
        n.SetWorldPosition({w.x, w.y + dy, w.z});
    }
    // A card still springing back below the line while the row moves (an arrow tapped during the
    // spring) does not dock: only a card at rest in a row at rest goes into the dock.
    if (mine && dy < 0 && n.LocalPosition().y <= kAutoDockY && (isDock || RowAtRest())) {
        e.pointerDrag = nullptr;
        const bool fromRow = !isDock;
        Dock();
        if (fromRow && deck->handGuide) deck->handGuide->ClearTween();
    }
}

void SoundCard::OnEndDrag(PointerEventData& e) {
    if (parentScrollRect) parentScrollRect->OnEndDrag(e);
    if (!isTryDock) {
        // A drag that moved neither the row nor a card (a pull on a side card, or while nothing
        // could move) gives back the flip its start took away: no snap will.
        if (parentScrollRect && !deck->isDocked && !deck->IsFlipping() && RowAtRest())
            deck->buttonFlip->button->interactable = true;
        return;
    }
    const float y = GetNode().LocalPosition().y;
    if (y <= kDockY && (isDock || RowAtRest())) {
        // A card pulled during its dock move lost that move, and with it the docked state.
        if (!IsDockDone()) Dock();
    } else if (isDock) {
        UnDock();
    } else {
        Reset();
    }
}

bool SoundCard::RowAtRest() const {
    const Carousel* row = deck ? deck->scroller : nullptr;
    return !row || (!row->IsScrolling() && !row->IsSnapping());
}

void SoundCard::Dock() {
    // The docked state comes with the end of a full dock move; a card already in it is only put
    // back on the dock line. A drag that caught the card during that move ended the move without
    // it, so the next move into the dock brings it.
    const bool positionOnly = IsDockDone();
    if (!positionOnly) dockDone_ = false;
    deck->isDocked = true;
    if (parentScrollRect) parentScrollRect->SetEnabled(false);
    isDock = true;
    deck->canDrag = false;
    AudioManager::Current().Play("dock");
    TweenManager& tw = GetRuntime().Tweens();
    Node& n = GetNode();
    tw.Complete(&n);
    SoundCardDeck* d = deck;
    move_ = tw.LocalMoveY(n, kDockY, kDockMoveSeconds);
    move_.SetEase(Ease::InSine).OnComplete([this, d, positionOnly] {
        if (positionOnly) return;
        dockDone_ = true;
        const bool showsFront = model->isFront;
        TweenManager& t = d->GetRuntime().Tweens();
        d->buttonPlay->button->interactable = true;
        d->buttonSing->button->interactable = !showsFront;
        d->buttonFlip->button->interactable = false;
        if (d->Bgm) {
            IAudioSource* bgm = d->Bgm;
            t.Volume(*bgm, 0, 1).OnComplete([bgm] { bgm->Pause(); });
        }
        d->buttonSlideLeft->button->interactable = false;
        d->buttonSlideRight->button->interactable = false;
        if (d->TopPanel && d->TopPanel->canvas) d->TopPanel->canvas->sortingOrder = -1;
    });
}

void SoundCard::UnDock() {
    TweenManager& tw = GetRuntime().Tweens();
    Node& n = GetNode();
    deck->isDocked = false;
    if (parentScrollRect) parentScrollRect->SetEnabled(true);
    AudioManager::Current().Play("undock");
    deck->buttonPlay->button->interactable = false;
    deck->buttonSing->button->interactable = false;
    deck->buttonFlip->button->interactable = true;
    tw.Complete(&n);
    move_ = tw.LocalMoveY(n, kRowY, kReturnSeconds);
    move_.SetEase(Ease::OutElastic);
    deck->adjustVideo->Stop();
    tw.Complete(deck->wordText->text.get());
    tw.Color(*deck->wordText->text, Color::Clear(), 0.5f);
    deck->NormalStars();
    isDock = false;
    dockDone_ = false;
    deck->canDrag = true;
    if (deck->micInput) deck->micInput->Stop(0);
    deck->Pause(false);
    deck->buttonPause->SetActive(false);
    deck->buttonSing->SetActive(true);
    deck->buttonPlay->SetActive(true);
    tw.Kill(deck->visualizer->canvasGroup.get());
    tw.Fade(*deck->visualizer->canvasGroup, 0, 0.5f);
    deck->FadeMusicIn();
    deck->buttonSlideLeft->button->interactable = true;
    deck->buttonSlideRight->button->interactable = true;
    if (deck->starContainer) deck->starContainer->StopSingMode();
    if (deck->micManager) deck->micManager->DisappearMic();
    if (deck->TopPanel && deck->TopPanel->canvas) deck->TopPanel->canvas->sortingOrder = 22;
}

void SoundCard::Reset() {
    TweenManager& tw = GetRuntime().Tweens();
    Node& n = GetNode();
    if (parentScrollRect) {
        parentScrollRect->SetEnabled(true);
        parentScrollRect->inertia = true;
    }
    deck->buttonPlay->button->interactable = false;
    deck->buttonSing->button->interactable = false;
    tw.Complete(&n);
    move_ = tw.LocalMoveY(n, kRowY, kReturnSeconds);
    move_.SetEase(Ease::OutElastic);
    deck->adjustVideo->Stop();
    tw.Complete(deck->wordText->text.get());
    tw.Color(*deck->wordText->text, Color::Clear(), 0.5f);
    isDock = false;
    dockDone_ = false;
    deck->canDrag = true;
    if (deck->micInput) deck->micInput->Stop(0);
    deck->buttonFlip->button->interactable = true;
    tw.Kill(deck->visualizer->canvasGroup.get());
    tw.Fade(*deck->visualizer->canvasGroup, 0, 0.5f);
}

}  // namespace sc
