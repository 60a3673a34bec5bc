// SPDX-License-Identifier: Apache-2.0
#pragma once
// SoundCard: the deck carousel's cell view for one card. It shows the card's picture and best
// score, and splits drags: horizontal ones scroll the carousel, vertical ones pull the card down
// into the dock (docking it) or back up out of it.

#include "engine/input/EventSystem.h"
#include "engine/tween/TweenRef.h"
#include "engine/widgets/CarouselCell.h"
#include "features/catalogue/ModelSoundCard.h"

namespace sc {

class SoundCardDeck;
class ScrollRect;

class SoundCard : public CarouselCell, public IDragHandler {
public:
    static constexpr float kRowY = 145;
    static constexpr float kRowTolerance = 5;
    static constexpr float kAutoDockY = -40;
    static constexpr float kDockY = -110;
    static constexpr float kDockMoveSeconds = 0.3f;
    static constexpr float kReturnSeconds = 0.8f;

    SoundCard();

    Node* image = nullptr;
    int index = 0;
    SoundCardDeck* deck = nullptr;
    ScrollRect* parentScrollRect = nullptr;
    ModelSoundCard* model = nullptr;
    bool isDock = false;
    bool isTryDock = false;
    Node* scoreStar = nullptr;
    Node* starBack = nullptr;
    Node* scoreLabel = nullptr;

    void Init(SoundCardDeck& parent, ModelSoundCard& cardModel, int cardIndex);
    void Refresh();
    void LoadScore(int i);

    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;

    // Moves the card into the dock; the docked state comes with the move's end unless the card
    // is in it already.
    void Dock();
    void UnDock();
    void Reset();

    // Colour of the score star for a stored score.
    static Color ScoreColor(int value);
    // The deck's current card: the one the row last snapped to.
    bool IsCurrent() const;
    // The row stands still: no drag, coast or snap moves it.
    bool RowAtRest() const;
    // The dock move or the return to the row is running.
    bool IsMoving() const { return move_.IsActive(); }
    // The card is in the dock and the deck in the docked state: the dock move that brings it
    // (play and sing usable, the row and the music stopped) has ended.
    bool IsDockDone() const { return isDock && dockDone_; }

private:
    TweenRef move_;
    bool dockDone_ = false;
};

}  // namespace sc
