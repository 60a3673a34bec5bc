// SPDX-License-Identifier: Apache-2.0
#include "features/deck/SoundCardDeck.h"

#include <algorithm>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/AtlasManager.h"
#include "core/AudioManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/ParticleEffect.h"
#include "engine/widgets/ScrollRect.h"
#include "engine/widgets/UIElement.h"
#include "features/catalogue/NamingRules.h"
#include "features/catalogue/PackBuilder.h"
#include "features/deck/HandGuide.h"
#include "features/deck/SoundCard.h"
#include "features/packs/Pack.h"
#include "features/packs/PackSelector.h"
#include "features/shell/ParentalGate.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/singalong/MicInput.h"
#include "features/singalong/MicManager.h"
#include "features/singalong/Star.h"
#include "features/singalong/StarContainer.h"
#include "features/ui/Popup.h"
#include "features/video/AdjustVideo.h"
#include "features/video/DownloadPopup.h"
#include "ports/Audio.h"
#include "ports/Device.h"
#include "ports/VideoPlayer.h"

namespace sc {

// Runs the card deck: it builds the current pack's card models, hands them to the carousel as
// cells, and turns button presses into word, video, sing and flip actions. OpenDeck rebuilds the
// list and reloads the row; a snap then sets currentIndex and currentSoundCard, which the button
// handlers act on. SoundCard reads and writes the deck's public state, such as canDrag and
// isDocked, as it docks and undocks. Cells keep pointers into list, so a rebuild has to be
// followed by a reload before the cells are used again.
SoundCardDeck::SoundCardDeck(AppContext& context) : context_(context) {
    ExposeField("buttonFlip", &buttonFlip);
    ExposeField("buttonPlay", &buttonPlay);
    ExposeField("buttonPause", &buttonPause);
    ExposeField("buttonSing", &buttonSing);
    ExposeField("buttonSlideLeft", &buttonSlideLeft);
    ExposeField("buttonSlideRight", &buttonSlideRight);
    ExposeField("backgroundImage", &backgroundImage);
    ExposeField("currentIndex", &currentIndex);
    ExposeField("wordText", &wordText);
    ExposeField("StarContainer", &starContainerNode);
    ExposeField("buttonHome", &buttonHome);
    Expose("currentSoundCard",
           [this] { return FieldValue{static_cast<const Reflectable*>(currentSoundCard)}; });
    ExposeField("canDrag", &canDrag);
    ExposeField("visualizer", &visualizer);
    ExposeField("isPause", &isPause);
    ExposeField("TopPanel", &TopPanel);
    ExposeField("guideTimer", &guideTimer);
    ExposeField("isDocked", &isDocked);
    ExposeField("isSing", &isSing);
    ExposeField("obj_optionbtnEnable", &obj_optionbtnEnable);
    ExposeField("obj_optionbtnDisable", &obj_optionbtnDisable);
    Expose("AdjustVideo",
           [this] { return FieldValue{static_cast<const Reflectable*>(adjustVideo)}; });
    Expose("handGuide", [this] { return FieldValue{static_cast<const Reflectable*>(handGuide)}; });
    Expose("particleEffect",
           [this] { return FieldValue{static_cast<const Reflectable*>(particleEffect)}; });
    Expose("listCount", [this] { return FieldValue{static_cast<double>(list.size())}; });
    ExposeIndexed("list", [this](int i) -> FieldValue {
        if (i < 0 || i >= static_cast<int>(list.size())) return {};
        return FieldValue{static_cast<const Reflectable*>(&list[i])};
    });
    ExposeField("scroller", &scroller);
    Expose("cellViewTemplate", [this] { return ViewOf(cellViewTemplateView_, this); });
    ExposeField("micInput", &micInput);
    Expose("Bgm", [this] { return ViewOf(bgmView_, Bgm); });
    ExposeField("starContainer", &starContainer);
    ExposeField("micManager", &micManager);
    ExposeField("packSelector", &packSelector);
    ExposeField("popup", &popup);
    ExposeField("applicationManager", &applicationManager);
    Expose("BgmVolume",
           [this] { return FieldValue{Bgm ? static_cast<double>(Bgm->Volume()) : 0.0}; });
    Expose("BgmPlaying", [this] { return FieldValue{Bgm && Bgm->IsPlaying()}; });
}

std::string SoundCardDeck::CurrentPrefix() const {
    return packSelector && packSelector->currentPack && packSelector->currentPack->model
               ? packSelector->currentPack->model->preFix
               : std::string{};
}

int SoundCardDeck::CurrentPackIndex() const {
    return packSelector && packSelector->currentPack ? packSelector->currentPack->dataIndex : 0;
}

void SoundCardDeck::BuildList() {
    list.clear();
    // Marks models of the earlier list as gone, so a flip still turning can tell that its index
    // now belongs to another list. It rises even when no pack is selected and the list stays
    // empty.
    ++listGeneration_;
    if (packSelector && packSelector->currentPack && packSelector->currentPack->model) {
        list = BuildCardModels(*packSelector->currentPack->model);
    }
}

void SoundCardDeck::Start() {
    buttonPause->SetActive(false);
    canDrag = true;
    scroller->SetDelegate(this);
    scroller->scrollerSnapped = [this](Carousel& s, int c, int d, CarouselCell* v) {
        OnScrollerSnapped(s, c, d, v);
    };
    // Fires for both the start and the end of scrolling, and blocks pulling in either case;
    // OnScrollerSnapped is what allows it again, once a current card is known.
    scroller->scrollerScrollingChanged = [this](Carousel&, bool) {
        canDrag = false;
        guideTimer = GetRuntime().Time();
    };
    context_.device.SetScreenNeverSleep(true);
    context_.device.SetTargetFrameRate(kTargetFrameRate);
    EventSystem& input = GetRuntime().Input();
    const int t = input.dragThreshold;
    const float dpi = context_.device.ScreenDpi();
    // Scales the drag threshold with pixel density and never lowers it: at twice kReferenceDpi a
    // threshold of 10 becomes 20, at half of it the result 5 loses to the old 10. A reported
    // density of 0 or less leaves it alone.
    if (dpi > 0)
        input.dragThreshold =
            std::max(t, static_cast<int>(dpi * static_cast<float>(t) / kReferenceDpi));
    BuildList();
    guideTimer = GetRuntime().Time();
}

void SoundCardDeck::ShowTopPanelNow(bool show) {
    if (!TopPanel) return;
    if (auto* e = TopPanel->GetComponent<UIElement>()) show ? e->Show(true) : e->Hide(true);
}

void SoundCardDeck::SetTopPanelOrder(int order) {
    if (TopPanel && TopPanel->canvas) TopPanel->canvas->sortingOrder = order;
}

void SoundCardDeck::OpenDeck() {
    UIElementManager& ui = GetRuntime().UI();
    ui.Hide("LobbyMode");
    ui.Show("PlayerMode", UIElementManager::kDefaultCategory);
    // The models must exist before ReloadData below, which asks the deck for its cell count and
    // binds cells to list entries.
    BuildList();
    const std::string prefix = CurrentPrefix();
    if (prefix == "pack4_" || prefix == "pack5_") {
        obj_optionbtnDisable->SetActive(true);
        obj_optionbtnEnable->SetActive(false);
    } else {
        obj_optionbtnDisable->SetActive(false);
        obj_optionbtnEnable->SetActive(true);
    }
    // Has to be 0 before the reload: GetCellView makes the cell of card 0 current only while
    // currentIndex is 0, and no snap is needed for that.
    currentIndex = 0;
    scroller->ReloadData(0);
    guideTimer = GetRuntime().Time();
    buttonHome->SetActive(true);
    ShowTopPanelNow(false);
    GetRuntime().Routines().Start(ShowTopPanel(), this);
    if (particleEffect) particleEffect->Play();
}

// Waits out kTopPanelDelay and then shows the panel at once. Callers hide the panel first, so it
// stays away for the length of the delay.
Routine SoundCardDeck::ShowTopPanel() {
    co_await WaitSeconds{kTopPanelDelay};
    ShowTopPanelNow(true);
}

int SoundCardDeck::GetNumberOfCells(Carousel&) {
    return static_cast<int>(list.size());
}

float SoundCardDeck::GetCellViewSize(Carousel&, int) {
    return kCellSize;
}

// The template must be a SoundCard, since the cast is unchecked. The cell keeps the address of
// list[dataIndex], so the list must not grow or be reordered while cells are bound to it.
CarouselCell* SoundCardDeck::GetCellView(Carousel& s, int dataIndex, int) {
    auto* cell = static_cast<SoundCard*>(&s.GetCellView(cellViewTemplate));
    cell->Init(*this, list[dataIndex], dataIndex);
    // The first card's cell is the current one after a reload; a cell made for it later, while
    // the row scrolls back towards it, waits for the snap.
    if (dataIndex == 0 && currentIndex == 0) currentSoundCard = cell;
    return cell;
}

// Makes the card the row came to rest on the current one. A snap without a cell changes nothing,
// so pulling stays blocked and the earlier card stays current.
void SoundCardDeck::OnScrollerSnapped(Carousel&, int, int dataIndex, CarouselCell* cellView) {
    if (!cellView) return;
    auto* card = static_cast<SoundCard*>(cellView);
    if (backgroundImage && backgroundImage->image) {
        // Uses the back picture whichever side the card shows. Indexes count from 0 and picture
        // names from 1, so index 2 takes the picture of card 3.
        backgroundImage->image->sprite =
            AtlasManager::CardSprite(CardBackSpriteName(CurrentPrefix(), dataIndex + 1));
    }
    adjustVideo->Stop();
    currentSoundCard = card;
    currentIndex = dataIndex;
    card->index = dataIndex;
    // Gives back the flip button that SoundCard::OnBeginDrag disabled when the swipe began.
    buttonFlip->button->interactable = true;
    guideTimer = GetRuntime().Time();
    canDrag = true;
}

// The arrows stay pressable during the dock move (they are disabled when it ends), but a docked
// card holds the row where it is.
void SoundCardDeck::SlideLeft() {
    if (!isDocked) scroller->Snap(-1);
}

void SoundCardDeck::SlideRight() {
    if (!isDocked) scroller->Snap(+1);
}

// Handles the idle hint first, then the back key, where one release does one thing: leave the
// deck, close a dialog, ask about quitting, or undock the card. With the deck open, no dialog and
// no docked card, it does nothing.
void SoundCardDeck::Update() {
    const double now = GetRuntime().Time();
    if (now - guideTimer >= kIdleHintSeconds) {
        if (!isDocked && handGuide) handGuide->InsertGuide();
        // Restarts while docked as well, so the hint is considered once per idle interval rather
        // than on every frame after the first one has run out.
        guideTimer = now;
    }
    if (!GetRuntime().Input().BackKeyReleasedThisFrame()) return;
    UIElementManager& ui = GetRuntime().UI();
    if (ui.IsVisible("LobbyMode") && ui.IsVisible("PlayerMode") && !ui.IsVisible("Popup")) {
        ui.Hide("PlayerMode");
        ui.Show("LobbyMode");
        return;
    }
    // Whatever dialog is on top closes first, on either screen: the message dialog, the settings
    // page (also when it was opened from the deck), the premium offer, the parental gate, and the
    // download dialog (which stops a run that is going).
    if (CloseTopDialog()) return;
    if (ui.IsVisible("LobbyMode")) {
        popup->Pop(PopupType::ExitConfirm, "Quit.Title", "Quit.Description", true, "");
    } else if (isDocked && currentSoundCard) {
        currentSoundCard->UnDock();
    }
}

// Closes the one visible dialog that is drawn highest and reports whether there was one. Update
// relies on the result to stop there, so a single key release cannot both close a dialog and
// undock a card.
bool SoundCardDeck::CloseTopDialog() {
    UIElementManager& ui = GetRuntime().UI();
    const char* top = nullptr;
    std::pair<int, int> topRank{0, 0};
    for (const char* name :
         {"Popup", "SettingsPopup", "PremiumPopup", "DownloadPopup", ParentalGate::kElementName}) {
        UIElement* element = ui.Find(name);
        if (!element || !ui.IsVisible(name)) continue;
        const Node& node = element->GetNode();
        // Pairs compare by canvas order first and sibling index second: (5, 3) beats (5, 1), and
        // (6, 0) beats both. A node without a canvas counts as order 0. On a full tie the name
        // earlier in the list wins, because the test is strict.
        const std::pair<int, int> rank{node.canvas ? node.canvas->sortingOrder : 0,
                                       node.SiblingIndex()};
        if (!top || topRank < rank) top = name, topRank = rank;
    }
    if (!top) return false;
    // A std::string makes the comparisons below look at the characters; on the plain pointer, ==
    // would compare addresses.
    const std::string name = top;
    if (name == "Popup") {
        ui.Hide("Popup");
        ui.Hide("PopupBackground");
    } else if (name == "DownloadPopup") {
        // The popup object closes itself, since hiding the element alone would not stop a running
        // download. Without a manager nothing closes, yet the key still counts as used.
        DownloadPopup* download = applicationManager ? applicationManager->downloadPopup : nullptr;
        if (download) download->OnClickClose();
    } else {
        ui.Hide(name);
    }
    return true;
}

void SoundCardDeck::NormalStars() {
    if (!starContainerNode) return;
    std::vector<Star*> stars;
    starContainerNode->GetComponentsInChildren(stars);
    for (Star* s : stars) s->NormalStar();
}

// Returns the deck to the state before play or sing: video and microphone stopped, word and
// visualizer faded out, play and sing shown in place of pause. It leaves the card where it is, so
// it can run with the card docked or not.
void SoundCardDeck::GoToReady() {
    TweenManager& tw = GetRuntime().Tweens();
    adjustVideo->Stop();
    // Finishes a colour tween still running on the word, so that it does not compete with the fade
    // started next.
    tw.Complete(wordText->text.get());
    tw.Color(*wordText->text, Color::Clear(), 0.5f);
    NormalStars();
    canDrag = true;
    if (micInput) micInput->Stop(0);
    buttonPause->SetActive(false);
    buttonSing->SetActive(true);
    buttonPlay->SetActive(true);
    // A card taken out of the dock before the ready state came (during the score) leaves play
    // and sing to the next dock.
    buttonSing->button->interactable = isDocked;
    buttonPlay->button->interactable = isDocked;
    tw.Kill(visualizer->canvasGroup.get());
    tw.Fade(*visualizer->canvasGroup, 0, 0.5f);
}

// Resumes paused music, or starts it if it is not playing after that, and raises the volume to 1
// over one second. Does nothing without a music source.
void SoundCardDeck::FadeMusicIn() {
    if (!Bgm) return;
    TweenManager& tw = GetRuntime().Tweens();
    Bgm->UnPause();
    if (!Bgm->IsPlaying()) Bgm->Play();
    // Drops a fade-out that SoundCard::Dock may have started; left running, it would pull the
    // volume down and then pause the music just resumed.
    tw.Kill(Bgm);
    tw.Volume(*Bgm, 1, 1);
}

void SoundCardDeck::OnAppBackground() {
    if (Bgm) Bgm->Pause();
}

void SoundCardDeck::OnAppForeground() {
    // A docked card keeps the music silent, so coming back to the app must not bring it in over a
    // video.
    if (!isDocked) FadeMusicIn();
}

// Checks the row's scroll view and then each active cell, because a finger may hold either one.
// SoundCard::OnBeginDrag refuses a new drag when this is true.
bool SoundCardDeck::IsPulledByAnotherPointer(int pointerId) const {
    const EventSystem& input = GetRuntime().Input();
    if (scroller->GetScrollRect().IsDraggedByAnotherPointer(pointerId)) return true;
    for (CarouselCell* cell : scroller->ActiveCells()) {
        if (input.IsDraggedByAnotherPointer(*static_cast<SoundCard*>(cell), pointerId)) return true;
    }
    return false;
}

void SoundCardDeck::Home() {
    // Home can be reached during the dock move, before the top panel goes under the deck: the
    // card comes out of the dock first, so the deck is left browsing.
    if (isDocked && currentSoundCard) currentSoundCard->UnDock();
    FadeMusicIn();
    buttonHome->SetActive(false);
    ShowTopPanelNow(false);
    GetRuntime().Routines().Start(ShowTopPanel(), this);
    if (particleEffect) {
        particleEffect->Clear(true);
        particleEffect->Stop(true);
    }
}

// Acts on the side that is up: the front shows the word and plays its sound, the back plays the
// video, resumes it after a pause, or asks for the download if the file is absent.
void SoundCardDeck::OnClickPlay() {
    if (currentIndex < 0 || currentIndex >= static_cast<int>(list.size())) return;
    ModelSoundCard& model = list[currentIndex];
    isSing = false;
    TweenManager& tw = GetRuntime().Tweens();
    if (model.isFront) {
        wordText->text->SetText(model.word);
        tw.Kill(wordText->text.get());
        tw.Color(*wordText->text, Color::White(), 0);
        // The punch scales the node while the colour tween runs on its text, so each is ended
        // separately. Completing the old punch first lets a quick second tap start from the full
        // scale rather than from one caught midway.
        tw.Complete(wordText);
        tw.PunchScale(*wordText, {1, 1, 1}, 1, 4, 1);
        AudioManager::Current().Play(WordSoundName(CurrentPrefix(), currentIndex + 1));
        NormalStars();
        return;
    }
    tw.Complete(wordText->text.get());
    tw.Color(*wordText->text, Color::Clear(), 0);
    const std::string file = VideoFileName(model.videoName);
    // PlayVideo lowers this track to 0.5 for singing, so plain playback has to set it back to 1.
    adjustVideo->videoPlayer->SetDirectAudioVolume(0, 1);
    if (adjustVideo->IsExist(file)) {
        if (isPause) {
            adjustVideo->PlayContinue();
        } else {
            adjustVideo->Play(file);
        }
        // Must come after the isPause test above, which chooses between continuing and starting
        // over; it clears that flag and swaps play for pause.
        Pause(false);
        buttonSing->button->interactable = false;
        tw.Kill(visualizer->canvasGroup.get());
        tw.Fade(*visualizer->canvasGroup, 0, 1).SetDelay(1);
        if (currentSoundCard && currentSoundCard->image) {
            tw.Kill(currentSoundCard->image->image.get());
            tw.Color(*currentSoundCard->image->image, Color::White(), 1);
        }
        adjustVideo->videoPlayer->SetDirectAudioVolume(0, 1);
        SetTopPanelOrder(-1);
    } else {
        adjustVideo->DownloadFromCloud(file);
    }
    NormalStars();
}

void SoundCardDeck::OnClickPause() {
    if (currentIndex < 0 || currentIndex >= static_cast<int>(list.size())) return;
    // The front side plays no video, so there is nothing to pause.
    if (list[currentIndex].isFront) return;
    adjustVideo->Pause();
    buttonSing->button->interactable = true;
    buttonPlay->button->interactable = true;
    Pause(true);
}

// Keeps the flag and the two buttons in step, with one of play and pause showing. Pause(false)
// brings up the pause button, so SoundCard::UnDock, which wants neither playback nor that button,
// hides it again afterwards.
void SoundCardDeck::Pause(bool pause) {
    isPause = pause;
    buttonPlay->SetActive(pause);
    buttonPause->SetActive(!pause);
}

void SoundCardDeck::OnClickSing() {
    if (currentIndex < 0 || currentIndex >= static_cast<int>(list.size())) return;
    ModelSoundCard& model = list[currentIndex];
    // OnClickPlay clears this flag and this handler sets it, both before the file check, so it
    // records which button was pressed even when the video still has to be downloaded.
    isSing = true;
    TweenManager& tw = GetRuntime().Tweens();
    tw.Complete(wordText->text.get());
    tw.Color(*wordText->text, Color::Clear(), 0);
    const std::string file = VideoFileName(model.videoName);
    if (adjustVideo->IsExist(file)) {
        PlayVideo(file);
    } else {
        adjustVideo->DownloadFromCloud(file);
    }
}

// Starts the video in sing mode: half volume, stars tied to the microphone, visualizer faded in.
// Play stays disabled until OnClickPause, GoToReady or a later dock enables it.
void SoundCardDeck::PlayVideo(const std::string& url) {
    TweenManager& tw = GetRuntime().Tweens();
    adjustVideo->Play(url);
    adjustVideo->videoPlayer->SetDirectAudioVolume(0, 0.5f);
    if (starContainerNode) {
        std::vector<Star*> stars;
        starContainerNode->GetComponentsInChildren(stars);
        if (micInput) {
            for (Star* s : stars) s->SingStar(*micInput);
        }
    }
    if (micInput) micInput->BeginListener(0);
    tw.Kill(visualizer->canvasGroup.get());
    tw.Fade(*visualizer->canvasGroup, 1, 1).SetDelay(1);
    buttonPlay->button->interactable = false;
    if (starContainer) starContainer->RunSingMode();
    if (micManager) micManager->AppearMic();
    SetTopPanelOrder(-1);
}

// Takes down the stars' sing mode and the microphone display before GoToReady, which stops the
// video and the listening but touches neither of those.
void SoundCardDeck::ExitSingALong() {
    if (starContainer) starContainer->StopSingMode();
    if (micManager) micManager->DisappearMic();
    GoToReady();
}

std::vector<SoundCard*> SoundCardDeck::CellsShowing(const ModelSoundCard& model) const {
    std::vector<SoundCard*> cells;
    for (CarouselCell* shown : scroller->ActiveCells()) {
        auto* card = static_cast<SoundCard*>(shown);
        // Matches by address, not by content, so the model must be an element of the current list.
        if (card->model == &model) cells.push_back(card);
    }
    return cells;
}

// Turns the current card in two halves of 0.3 s each and changes its side between them. The work
// at the midpoint looks the card up again by index, since cells may be bound to other cards while
// the turn runs.
void SoundCardDeck::OnClickFlip() {
    if (currentIndex < 0 || currentIndex >= static_cast<int>(list.size()) || !currentSoundCard)
        return;
    // Flip stays pressable during the dock move (the move's end takes it away), but a card in
    // the dock, or on its way there, keeps its side: the docked state is made for that side.
    if (isDocked) return;
    // The turn belongs to the card it started on, even if the row snaps to another meanwhile.
    const int index = currentIndex;
    const int generation = listGeneration_;
    // The turn shows on the cell of the current card. While the row is still moving, the cell
    // last made current may already show another card: the current card's own cell turns then,
    // and when the current card is out of view there is nothing to turn.
    SoundCard* cell = currentSoundCard;
    if (cell->model != &list[index]) {
        const std::vector<SoundCard*> showing = CellsShowing(list[index]);
        if (showing.empty()) return;
        cell = showing.back();
    }
    AudioManager::Current().Play("flip");
    buttonFlip->button->interactable = false;
    // A count rather than a flag, because turns can overlap: a snap enables the flip button again
    // while an earlier turn is still running. It drops when the second half ends.
    ++flipsRunning_;
    Node* imageNode = cell->image;
    TweenManager& tw = GetRuntime().Tweens();
    tw.Kill(imageNode->image.get());
    // At 89 degrees the picture is almost edge-on, which hides the change of sprite.
    tw.LocalRotate(*imageNode, {0, 89, 0}, 0.3f).OnComplete([this, imageNode, index, generation] {
        TweenManager& t = GetRuntime().Tweens();
        // A deck opened again during the turn has new models: the old one is gone.
        if (generation == listGeneration_ && index < static_cast<int>(list.size())) {
            ModelSoundCard& model = list[index];
            // The side changes only at the midpoint. A cell bound during the first half therefore
            // draws the old side, and the loop below brings it up to date.
            model.isFront = !model.isFront;
            const std::string name = model.isFront ? CardSpriteName(CurrentPrefix(), index + 1)
                                                   : CardBackSpriteName(CurrentPrefix(), index + 1);
            // Every cell that shows this card turns to the new side: the one the turn started
            // on, or another that the row bound to it meanwhile. A cell bound to another card
            // keeps that card's picture.
            for (SoundCard* card : CellsShowing(model)) {
                if (card->image && card->image->image)
                    card->image->image->sprite = AtlasManager::CardSprite(name);
            }
        }
        t.Kill(imageNode->image.get());
        // Runs even if the list was replaced meanwhile: the cell's image would otherwise stay
        // edge-on, and the count of running turns would not come down.
        t.LocalRotate(*imageNode, {0, 0, 0}, 0.3f).OnComplete([this] {
            --flipsRunning_;
            // A card docked during the turn keeps flip unavailable.
            if (!isDocked) buttonFlip->button->interactable = true;
        });
    });
}

}  // namespace sc
