// SPDX-License-Identifier: Apache-2.0
#include "gestures/AppInvariants.h"

#include <cmath>
#include <sstream>

#include "base/Log.h"
#include "engine/input/EventSystem.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Carousel.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/UIElement.h"
#include "features/catalogue/NamingRules.h"
#include "features/deck/DeckGestures.h"
#include "features/deck/SoundCard.h"
#include "features/deck/SoundCardDeck.h"
#include "features/shell/ParentalGate.h"
#include "features/shell/SoundCardApplicationManager.h"
#include "features/singalong/ScoreManager.h"
#include "features/singalong/StarContainer.h"
#include "features/ui/Popup.h"
#include "features/video/AdjustVideo.h"
#include "features/video/DownloadPopup.h"
#include "ports/Audio.h"
#include "ports/VideoPlayer.h"
#include "support/HeadlessApp.h"

namespace sc::test {

namespace {

// Watches the running app and describes a broken rule in a sentence, or returns an empty string
// when the rules hold. Check is the entry point: it updates the counters and the remembered state,
// runs the separate checks, then compares grown-up actions with passes of the parental gate. Many
// rules look at a change since the previous call, such as a card docking or a dialog opening, so
// Check has to be called on every frame or short-lived changes are missed. Counts of what was
// reached and the recent log lines are kept alongside for reports.
const char* const kDialogNames[] = {"Popup", "SettingsPopup", "PremiumPopup", "DownloadPopup",
                                    "ParentalGate"};

// The controls that close each dialog.
std::vector<std::string> CloseControls(const std::string& dialog) {
    // The message dialog has two button groups. CheckDialogs is content when one of the listed
    // paths can be touched, so the group not in use does no harm.
    if (dialog == "Popup") return {"ButtonGroupOK/buttonOK", "ButtonGroupYesNo/buttonNo"};
    return {"buttonClose"};
}

// A fault logged by the runtime: an exception that left a component, a routine, a tween or a
// timed call.
bool IsFaultLine(const std::string& line) {
    for (const char* prefix :
         {"Input: ", "Update: ", "Start: ", "FixedUpdate: ", "Tween: ", "OnDestroy: ", "Create: ",
          "Platform update: ", "Routine ", "Timed call ", "Download completion handler failed",
          "Download progress handler failed"}) {
        // Searching backwards from position 0 can match only at the start of the line, so a prefix
        // quoted in the middle of a message is no fault.
        if (line.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// Null counts as not clickable, so callers can pass the result of a lookup straight in.
bool Clickable(const Node* n) {
    return n && EventSystem::IsClickable(*n);
}

// Whether a touch at the centre of `control` reaches it (nothing drawn above catches it).
bool Reachable(Runtime& rt, Node* control) {
    if (!Clickable(control)) return false;
    // The hit may be a child of the control, such as its label, so the walk goes up through the
    // parents. A hit on something outside the control ends at the root and gives false.
    for (Node* hit = rt.Input().HitTest(CentreOf(*control)); hit; hit = hit->Parent()) {
        if (hit == control) return true;
    }
    return false;
}

std::string FileName(const std::string& path) {
    // Both kinds of slash count as separators: "clips/a.mp4" and "clips\a.mp4" both give "a.mp4".
    // A name without one is returned whole.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

AppInvariants::AppInvariants(HeadlessApp& app)
    : rt_(app.Rt()),
      deck_(Find<SoundCardDeck>(app)),
      video_(Find<AdjustVideo>(app)),
      popup_(Find<Popup>(app)),
      download_(Find<DownloadPopup>(app)),
      manager_(Find<SoundCardApplicationManager>(app)),
      score_(Find<ScoreManager>(app)),
      stars_(Find<StarContainer>(app)),
      gate_(Find<ParentalGate>(app)) {
    // Dialogs start as not visible, so one that is already open is recorded as opened by the first
    // Check. TrackDialogs uses these pointers directly, so the five elements must exist by now.
    for (const char* name : kDialogNames) {
        dialogs_[name] = rt_.UI().Find(name);
        wasVisible_[name] = false;
    }
    // Messages shown and lines logged before this point are left out of the counts.
    lastPopCount_ = popup_.PopCount();
    log::ClearHistory();
}

Node* AppInvariants::DialogNode(const std::string& name) const {
    // Null is returned both for an unknown name and for a name whose element was not found.
    auto it = dialogs_.find(name);
    return it != dialogs_.end() && it->second ? &it->second->GetNode() : nullptr;
}

bool AppInvariants::OnPackScreen() const {
    return rt_.UI().IsVisible("LobbyMode") && !rt_.UI().IsVisible("PlayerMode");
}

std::string AppInvariants::Check(bool pointerDown) {
    ++frame_;
    pointerDown_ = pointerDown;
    // Only the change from undocked to docked is counted: a card docked for 100 frames adds one.
    // Failed downloads and premium runs are counted in the same way.
    if (deck_.isDocked && !wasDocked_) ++reached_["docks"];
    const bool failed = !video_.ErrMsg().empty();
    if (failed && !downloadFailed_) ++reached_["downloads failed"];
    downloadFailed_ = failed;
    wasDocked_ = deck_.isDocked;
    const bool running = manager_.IsPremiumRunning();
    // The comma keeps both increments under the if: the start of a premium run is counted for the
    // report and as an action that needs a gate pass.
    if (running && !premiumRan_) ++reached_["premium runs"], ++gatedActions_;
    premiumRan_ = running;
    TrackDialogs();
    // The braces run all six checks from left to right before the first result is looked at, so a
    // failure in one does not stop the others from updating their state. TrackDialogs must come
    // first because CheckDialogs reads the opening order it keeps.
    for (std::string failure : {CheckLog(), CheckScreens(), CheckCards(pointerDown), CheckButtons(),
                                CheckDialogs(), CheckAway()}) {
        if (!failure.empty()) return failure;
    }
    // CheckLog has already added this frame's opened links. One link and one premium run need two
    // passes; surplus passes are fine, since a pass need not lead to an action.
    if (gate_.Enabled() && gatedActions_ > gate_.Passes()) {
        return std::to_string(gatedActions_) + " grown-up actions ran (links, premium runs) but " +
               "the parental gate was passed " + std::to_string(gate_.Passes()) + " times";
    }
    return {};
}

std::string AppInvariants::CheckAway() {
    const bool away = rt_.InBackground();
    const bool cameBack = away_ && !away;
    if (away && !away_) ++reached_["app left"];
    // From the return until this flag is set again, a playing clip is a failure.
    if (cameBack) touchedSinceBack_ = false;
    away_ = away;
    const bool scoreShown = score_.GetNode().canvasGroup->blocksRaycasts;
    // Only a score that appears while away is a fault. One already shown when the app was left may
    // stay.
    const bool scoreCame = scoreShown && !scoreShown_;
    scoreShown_ = scoreShown;
    const bool playing = video_.videoPlayer->IsPlaying();
    // Without a Bgm this is false, and the silence rule below tests Bgm again, so a deck with no
    // music does not fail it.
    const bool music = deck_.Bgm && deck_.Bgm->IsPlaying();
    if (away) {
        if (playing) return "a clip plays while the app is in the background";
        if (music) return "the music plays while the app is in the background";
        if (scoreCame) return "a score came while the app is in the background";
        return {};
    }
    if (playing && !touchedSinceBack_) return "a clip plays after coming back, before any touch";
    // Tested only on the frame of the return. With a card docked, silence is accepted.
    if (cameBack && !deck_.isDocked && deck_.Bgm && !music)
        return "back in the app with nothing docked, but the music is silent";
    return {};
}

std::string AppInvariants::CheckLog() {
    // The history is copied and then cleared, so a line is examined once and later lines wait for
    // the next call.
    const std::vector<std::string> lines = log::History();
    log::ClearHistory();
    for (const std::string& line : lines) {
        static const std::pair<const char*, const char*> kPhrases[] = {
            {"Video should play", "clip starts"},
            {"End Video", "clip ends"},
            {"File downloaded.", "clips downloaded"},
            {"it is removed", "clips fetched again"},
            {"Parental gate passed", "parental gate passes"}};
        for (const auto& [phrase, name] : kPhrases) {
            if (line.find(phrase) != std::string::npos) ++reached_[name];
        }
        // An opened link is an action that needs a gate pass; Check compares the total.
        if (line.find("Open URL: ") != std::string::npos) ++gatedActions_;
        // The line is stored before the fault test, so the failing line is the last one RecentLog
        // shows. Beyond 40 lines the oldest is dropped.
        recent_.push_back("frame " + std::to_string(frame_) + ": " + line);
        if (recent_.size() > 40) recent_.erase(recent_.begin());
        if (IsFaultLine(line)) return "a component failed: " + line;
    }
    return {};
}

std::string AppInvariants::RecentLog() const {
    std::string out;
    for (const std::string& line : recent_) out += "    " + line + "\n";
    return out;
}

std::string AppInvariants::CheckScreens() {
    UIElementManager& ui = rt_.UI();
    const bool lobby = ui.IsVisible("LobbyMode"), player = ui.IsVisible("PlayerMode");
    // Equality catches both errors at once: the two screens together, and neither of them.
    if (lobby == player) {
        return std::string("one screen at a time: LobbyMode ") + (lobby ? "and" : "nor") +
               " PlayerMode shown";
    }
    if (lobby && deck_.isDocked) return "a card is docked on the pack screen";
    if (lobby && video_.videoPlayer->IsPlaying()) return "a clip plays on the pack screen";

    // Home and the option button can be reached whenever no card is docked: checked every few
    // frames, once the top panel is back and nothing covers the deck on purpose.
    if (frame_ % 6 != 0 || !player || deck_.isDocked || DialogOpen()) return {};
    // This and the next returns leave out states in which the panel may be covered or on its way:
    // a finger down, the panel hidden or still fading in, the score or the stars catching touches,
    // or the current card moving.
    if (rt_.Input().IsPointerDown()) return {};
    UIElement* top = deck_.TopPanel->GetComponent<UIElement>();
    if (!top->IsVisible() || deck_.TopPanel->canvasGroup->alpha < 1) return {};
    if (score_.GetNode().canvasGroup->blocksRaycasts) return {};
    if (stars_.GetNode().canvasGroup->blocksRaycasts) return {};
    if (deck_.currentSoundCard && deck_.currentSoundCard->IsMoving()) return {};
    // The panel has two expected sorting orders: 22 with nothing docked, as here, and -1 under a
    // settled docked card, which CheckButtons tests.
    if (deck_.TopPanel->canvas->sortingOrder != 22) {
        return "nothing is docked but the top panel stays under the deck (sorting order " +
               std::to_string(deck_.TopPanel->canvas->sortingOrder) + ")";
    }
    if (!Reachable(rt_, deck_.buttonHome)) return "nothing is docked but home cannot be reached";
    Node* option = deck_.obj_optionbtnEnable;
    // Home must be reachable in this state, but the option button only while it is active.
    if (option->ActiveInHierarchy() && !Reachable(rt_, option))
        return "nothing is docked but the option button cannot be reached";
    return {};
}

std::string AppInvariants::CheckCards(bool pointerDown) {
    const std::string prefix = deck_.CurrentPrefix();
    // The hidden deck keeps the cards of the pack opened last while the pack screen moves on.
    const bool deckShown = rt_.UI().IsVisible("PlayerMode");
    int docked = 0;
    SoundCard* dockedCell = nullptr;
    for (CarouselCell* cell : deck_.scroller->ActiveCells()) {
        // The cast is unchecked and relies on the deck's row holding SoundCard cells only.
        auto* card = static_cast<SoundCard*>(cell);
        const int i = card->dataIndex;
        std::ostringstream where;
        where << "card " << i + 1 << " (cell " << cell->cellIndex << ")";
        // The range is tested before the list is indexed. The addresses are compared, so a card
        // bound to an equal copy of the model fails as well.
        if (i < 0 || i >= static_cast<int>(deck_.list.size()) || card->model != &deck_.list[i])
            return where.str() + " is bound to another card's model";
        // Indices count from 0 but sprite names and messages from 1: dataIndex 0 looks for the
        // sprite numbered 1 and is reported as card 1.
        const std::string sprite = card->model->isFront ? CardSpriteName(prefix, i + 1)
                                                        : CardBackSpriteName(prefix, i + 1);
        const auto& shown = card->image->image->sprite;
        const std::string shownName = shown ? shown->name : "none";
        if (deckShown && shownName != sprite)
            return where.str() + " shows " + shownName + " instead of " + sprite;
        if (card->isDock) {
            ++docked;
            dockedCell = card;
        }
        // A held or moving card may be at any height, so the position rules apply to resting cards
        // only. Docked cards were counted above, so one still moving into the dock is included in
        // the total.
        if (pointerDown || card->IsMoving()) continue;
        const float y = card->GetNode().LocalPosition().y;
        // A docked card may be off by at most half a unit; a card in the row has its own
        // tolerance, kRowTolerance.
        if (card->isDock && std::fabs(y - SoundCard::kDockY) > 0.5f)
            return where.str() + " is docked but rests at y " + std::to_string(y);
        if (card->isDock && !card->IsDockDone())
            return where.str() + " rests in the dock but the deck never entered the docked state";
        if (!card->isDock && std::fabs(y - SoundCard::kRowY) > SoundCard::kRowTolerance)
            return where.str() + " is not docked but rests at y " + std::to_string(y);
    }
    if (docked > 1) return std::to_string(docked) + " cards are docked at once";
    // The count is 0 or 1 by now, so this fails both when the deck claims a docked card that is
    // not there and when a docked card goes unnoticed.
    if (deck_.isDocked != (docked == 1)) {
        return std::string("the deck says ") + (deck_.isDocked ? "docked" : "not docked") +
               " but " + std::to_string(docked) + " cards are in the dock";
    }
    if (dockedCell) {
        // The cell and its index are both compared, because a cell can be the current one and yet
        // be bound to another index.
        if (dockedCell != deck_.currentSoundCard || dockedCell->dataIndex != deck_.currentIndex) {
            return "card " + std::to_string(dockedCell->dataIndex + 1) +
                   " is docked but the current card is " + std::to_string(deck_.currentIndex + 1);
        }
        // The docked card must stay within one unit of the centre of the row. This holds even with
        // a finger down or while the card is still moving.
        if (deck_.scroller->IsSnapping() || std::fabs(dockedCell->GetNode().LocalPosition().x) > 1)
            return "the row moves while card " + std::to_string(deck_.currentIndex + 1) +
                   " is docked";
    }
    return {};
}

std::string AppInvariants::CheckButtons() {
    SoundCard* current = deck_.currentSoundCard;
    const bool settled = deck_.isDocked && current && current->IsDockDone();
    const bool loading = video_.IsLoading();
    // Guards the lookup of front: with an index outside the list, front is simply false.
    const bool inList =
        deck_.currentIndex >= 0 && deck_.currentIndex < static_cast<int>(deck_.list.size());
    const bool front = inList && deck_.list[deck_.currentIndex].isFront;
    // Called only when a failure text is built, to add the values the rules were judged by.
    const auto state = [&] {
        std::ostringstream out;
        out << " (docked " << deck_.isDocked << ", settled " << settled << ", loading " << loading
            << ", front " << front << ")";
        return out.str();
    };
    // Paused is a state of its own, also when the pause came while the clip was still loading.
    const bool ready = settled && (!loading || deck_.isPause);
    // This works one way: it says when play must not be pressable, never that it must be. Settled
    // and loading without a pause makes ready false; the same with a pause makes it true.
    if (Clickable(deck_.buttonPlay) && !ready) return "play can be pressed" + state();
    // Sing stays pressable through a sing-along: it starts the clip anew.
    if (Clickable(deck_.buttonSing) && !((ready || (settled && deck_.isSing)) && !front))
        return "sing can be pressed" + state();
    if (settled && deck_.TopPanel->canvas->sortingOrder != -1)
        return "the top panel stays above a docked card" + state();
    // Flip and the arrows go out once the dock move has ended (a tap during it must change
    // nothing: the row's and the cards' invariants see to that).
    if (Clickable(deck_.buttonFlip) && settled) return "flip can be pressed" + state();
    if ((Clickable(deck_.buttonSlideLeft) || Clickable(deck_.buttonSlideRight)) && settled)
        return "an arrow can be pressed" + state();

    const bool player = rt_.UI().IsVisible("PlayerMode");
    // Browsing at rest, flip is there to be pressed.
    if (player && !deck_.isDocked && !pointerDown_ && !deck_.IsFlipping() &&
        !deck_.scroller->IsScrolling() && !deck_.scroller->IsSnapping() &&
        !(current && current->IsMoving()) && !deck_.buttonFlip->button->interactable)
        return "nothing moves and nothing is docked, but flip cannot be pressed" + state();
    IVideoPlayer& vp = *video_.videoPlayer;
    // Pause may be shown before the clip starts, as long as the clip is loading.
    if (player && deck_.buttonPause->ActiveInHierarchy() && !vp.IsPlaying() && !loading)
        return "pause is shown but no clip plays" + state();
    if (vp.IsPlaying()) {
        if (!player || !settled) return "a clip plays without its card in the dock" + state();
        const std::string expected = VideoFileName(deck_.list[deck_.currentIndex].videoName);
        // Only the last part of the path is compared, so it does not matter which folder or
        // address the clip plays from.
        if (FileName(vp.Url()) != expected)
            return "the clip " + FileName(vp.Url()) + " plays for the card of " + expected;
        // (Sing starts anew whatever the pause flag says; the end of the clip clears it.)
        if (deck_.isPause && !deck_.isSing)
            return "a clip plays while the deck says paused" + state();
        // The button's own flag is tested here, not its parents'. A sing-along is exempt from
        // showing pause.
        if (!deck_.isSing && !deck_.buttonPause->ActiveSelf())
            return "a clip plays but pause is not shown" + state();
        if (deck_.isSing && Clickable(deck_.buttonPlay))
            return "play can be pressed during a sing-along" + state();
    }
    const Text& word = *deck_.wordText->text;
    // A word still fading is ignored; from 0.99 opacity it counts as shown. It must then belong to
    // the current card, docked and front side up. Since front is false for a bad index, the list
    // is not indexed in that case.
    if (word.color.a >= 0.99f) {
        if (!deck_.isDocked || !front || word.GetText() != deck_.list[deck_.currentIndex].word)
            return "the word \"" + word.GetText() + "\" is shown for card " +
                   std::to_string(deck_.currentIndex + 1) + state();
    }
    return {};
}

void AppInvariants::TrackDialogs() {
    for (const char* name : kDialogNames) {
        const bool visible = dialogs_[name]->IsVisible();
        bool reopened = false;
        // A message can replace another while the dialog stays visible. Visibility shows no change
        // then, but PopCount does, and reopened makes the dialog count as opened last.
        if (std::string(name) == "Popup" && popup_.PopCount() != lastPopCount_) {
            reached_["message dialogs"] += popup_.PopCount() - lastPopCount_;
            lastPopCount_ = popup_.PopCount();
            reopened = visible;
        }
        if (visible == wasVisible_[name] && !reopened) continue;
        wasVisible_[name] = visible;
        // Removing the name first keeps it in the list once at most: a reopened dialog moves to
        // the end and a closed one drops out.
        std::erase(openOrder_, std::string(name));
        if (visible) openOrder_.push_back(name);
        dialogsChanged_ = true;
    }
}

std::string AppInvariants::CheckDialogs() {
    UIElementManager& ui = rt_.UI();
    if (ui.IsVisible("Popup") != ui.IsVisible("PopupBackground"))
        return "the dialog and its background are not shown together";
    // The pairing with the background is tested on every frame. The rest runs when a dialog opened
    // or closed, and otherwise on every 30th frame.
    if (!dialogsChanged_ && frame_ % 30 != 0) return {};
    dialogsChanged_ = false;
    if (openOrder_.empty()) return {};
    // Draw rank: the canvas's sorting order, then the layer's place among its siblings.
    const auto rank = [](const Node& n) {
        // Pairs compare by the first value, then the second: order 12 at place 0 is above order 11
        // at place 9. A node without a canvas counts as order 0.
        return std::make_pair(n.canvas ? n.canvas->sortingOrder : 0, n.SiblingIndex());
    };
    std::string topmost;
    for (const std::string& name : openOrder_) {
        // With equal ranks the dialog opened earlier stays topmost, so a tie is reported as a
        // failure just below.
        if (topmost.empty() || rank(*DialogNode(topmost)) < rank(*DialogNode(name))) topmost = name;
    }
    if (topmost != openOrder_.back()) {
        return "the dialog " + openOrder_.back() + " opened last but " + topmost +
               " is drawn above it";
    }
    if (topmost == "Popup") {
        const auto bg = rank(ui.Find("PopupBackground")->GetNode());
        const auto top = rank(*DialogNode("Popup"));
        for (const std::string& name : openOrder_) {
            const auto r = rank(*DialogNode(name));
            // The background has to cover the other open dialogs, so none may rank between it and
            // the message.
            if (name != "Popup" && bg < r && r < top)
                return "the dialog " + name + " is drawn between the dialog and its background";
        }
        if (!(bg < top)) return "the dialog's background is drawn above it";
    }
    // An open drop-down list covers the screen with its own blocker; a tap anywhere closes it.
    for (Component* c : rt_.LiveComponents()) {
        // While a list is expanded its blocker would catch the test touches, so only the
        // reachability test is skipped; the drawing order has been checked by now.
        if (auto* list = dynamic_cast<Dropdown*>(c); list && list->IsExpanded()) return {};
    }
    // One reachable control is enough to pass. A path that gives null counts as not reachable.
    for (const std::string& control : CloseControls(topmost)) {
        if (Reachable(rt_, DialogNode(topmost)->Find(control))) return {};
    }
    return "the dialog " + topmost + " on top has no control that a touch reaches";
}

}  // namespace sc::test
