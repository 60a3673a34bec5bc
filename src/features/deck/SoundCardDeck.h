// SPDX-License-Identifier: Apache-2.0
#pragma once
// SoundCardDeck: the deck screen's controller. A carousel of the open pack's cards, the dock below
// it, the play, pause, sing and flip commands, the slide arrows and the home button, the idle hint
// and the back key. One instance lives for the whole run and is reused for every pack opened.

#include <string>
#include <vector>

#include "engine/automation/PartViews.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Component.h"
#include "engine/widgets/Carousel.h"
#include "features/catalogue/ModelSoundCard.h"

namespace sc {

struct AppContext;
class AdjustVideo;
class SoundCard;
class MicInput;
class MicManager;
class StarContainer;
class PackSelector;
class HandGuide;
class Popup;
class SoundCardApplicationManager;
class ParticleEffect;
class IAudioSource;
class CanvasGroup;

class SoundCardDeck : public Component, public ICarouselDataSource {
public:
    static constexpr const char* kTypeName = "SoundCardDeck";
    static constexpr float kCellSize = 529;
    static constexpr double kIdleHintSeconds = 5;
    static constexpr float kTopPanelDelay = 0.5f;
    static constexpr int kTargetFrameRate = 60;
    static constexpr float kReferenceDpi = 160;

    explicit SoundCardDeck(AppContext& context);

    Node* buttonFlip = nullptr;
    Node* buttonPlay = nullptr;
    Node* buttonPause = nullptr;
    Node* buttonSing = nullptr;
    Node* buttonSlideLeft = nullptr;
    Node* buttonSlideRight = nullptr;
    Node* backgroundImage = nullptr;
    std::vector<ModelSoundCard> list;
    AdjustVideo* adjustVideo = nullptr;  // the field the product calls `AdjustVideo`
    int currentIndex = 0;
    Node* wordText = nullptr;
    Node* starContainerNode = nullptr;  // the field the product calls `StarContainer`
    Node* buttonHome = nullptr;
    SoundCard* currentSoundCard = nullptr;
    bool canDrag = false;
    Carousel* scroller = nullptr;
    CarouselCellTemplate cellViewTemplate;
    MicInput* micInput = nullptr;
    Node* visualizer = nullptr;  // carries the visualizer's canvas group
    bool isPause = false;
    IAudioSource* Bgm = nullptr;
    StarContainer* starContainer = nullptr;
    MicManager* micManager = nullptr;
    Node* TopPanel = nullptr;  // a node carrying a canvas and a UI element
    PackSelector* packSelector = nullptr;
    HandGuide* handGuide = nullptr;
    ParticleEffect* particleEffect = nullptr;
    double guideTimer = 0;
    bool isDocked = false;
    bool isSing = false;
    Popup* popup = nullptr;
    SoundCardApplicationManager* applicationManager = nullptr;
    Node* obj_optionbtnEnable = nullptr;
    Node* obj_optionbtnDisable = nullptr;

    void Start() override;
    void Update() override;
    // The music stops while the user is away; coming back, it plays again unless a card is in
    // the dock (where it is silent). The clip and the sing-along are the video controller's.
    void OnAppBackground() override;
    void OnAppForeground() override;

    // Deck controller.
    void OpenDeck();
    Routine ShowTopPanel();
    int GetNumberOfCells(Carousel& scroller) override;
    float GetCellViewSize(Carousel& scroller, int dataIndex) override;
    CarouselCell* GetCellView(Carousel& scroller, int dataIndex, int cellIndex) override;
    void OnScrollerSnapped(Carousel& scroller, int cellIndex, int dataIndex,
                           CarouselCell* cellView);
    void SlideLeft();
    void SlideRight();
    void GoToReady();
    void Home();

    // Commands.
    void OnClickPlay();
    void OnClickPause();
    void Pause(bool pause);
    void OnClickSing();
    void PlayVideo(const std::string& url);
    void ExitSingALong();
    void OnClickFlip();

    // The open pack's prefix and its carousel position (pack number - 1).
    std::string CurrentPrefix() const;
    int CurrentPackIndex() const;
    AppContext& Context() const { return context_; }

    // Returns every star under the star layer to its normal twinkle.
    void NormalStars();
    // Starts the background music and fades it to full volume over 1 s, dropping a fade-out and
    // the pause at its end.
    void FadeMusicIn();
    // Whether a pointer other than `pointerId` pulls a card or swipes the row now.
    bool IsPulledByAnotherPointer(int pointerId) const;
    // A flip's turn is running (flip stays unavailable until it ends).
    bool IsFlipping() const { return flipsRunning_ > 0; }

private:
    void BuildList();
    // The back key closes the topmost open dialog; false when none is open.
    bool CloseTopDialog();
    // The row's cells bound to `model` now (more than one while the row wraps round).
    std::vector<SoundCard*> CellsShowing(const ModelSoundCard& model) const;
    void ShowTopPanelNow(bool show);
    void SetTopPanelOrder(int order);
    int listGeneration_ = 0;
    int flipsRunning_ = 0;
    AppContext& context_;
    AudioSourceView bgmView_{[this] { return static_cast<const IAudioSource*>(Bgm); }};
    CellTemplateView cellViewTemplateView_{cellViewTemplate};
};

}  // namespace sc
