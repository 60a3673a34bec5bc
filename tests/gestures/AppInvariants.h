// SPDX-License-Identifier: Apache-2.0
#pragma once
// What must hold after every frame, whatever the child did: the invariants of the random-gesture
// runs. Check returns "" or the first broken invariant with the values that break it.
//
// - A card is docked exactly when the deck says so; it is the current card, centred, and it sits
//   at the dock line once no move runs. A card that is not docked rests in the row.
// - Every visible card shows the sprite of its own card and side.
// - Play and sing can be pressed only with the current card docked, its move over and no clip
//   loading (sing only on a back); flip and the arrows only while nothing is docked.
// - Pause is shown only while a clip plays or loads; a clip plays only on the deck screen, with
//   its card docked; the word label, when fully shown, is the docked card's word.
// - One screen at a time. Home and the option button can be reached whenever no card is docked
//   and nothing covers the deck on purpose (a dialog, the score, the sing-along layer).
// - The topmost open dialog is the one opened last, and it has a control that a touch reaches
//   (the download dialog only once its run has ended).
// - A link out of the app opens, and the premium run starts, only through a pass of the parental
//   gate (while it is on): never more of those than passes.
// - Away from the app (focus lost, minimised, hidden) no clip plays, the music is silent and no
//   score comes; back in it, no clip plays before the next touch, and with nothing docked the
//   music plays again.
// - Nothing a component does throws.

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace sc {
class AdjustVideo;
class DownloadPopup;
class Node;
class ParentalGate;
class Popup;
class Runtime;
class ScoreManager;
class SoundCardApplicationManager;
class SoundCardDeck;
class StarContainer;
class UIElement;
}  // namespace sc

namespace sc::test {

class HeadlessApp;

class AppInvariants {
public:
    explicit AppInvariants(HeadlessApp& app);

    // Checks after a frame; `pointerDown` while a finger is on the screen (cards may be held).
    std::string Check(bool pointerDown);
    // A finger touched the screen (a clip may start from here on).
    void NoteTouch() { touchedSinceBack_ = true; }

    // The dialogs open now, in the order they were opened (the last is the newest).
    const std::vector<std::string>& OpenDialogs() const { return openOrder_; }
    bool OnPackScreen() const;
    bool DialogOpen() const { return !openOrder_.empty(); }
    // The node of the dialog element `name`.
    Node* DialogNode(const std::string& name) const;
    // The last log lines, with the frame they were logged in, for a failure report.
    std::string RecentLog() const;
    // How often the runs reached the moments worth reaching: docks, clip starts and ends,
    // downloads, clips fetched again, dialogs, premium runs.
    const std::map<std::string, long>& Reached() const { return reached_; }

private:
    std::string CheckCards(bool pointerDown);
    std::string CheckButtons();
    std::string CheckScreens();
    std::string CheckDialogs();
    std::string CheckLog();
    std::string CheckAway();
    void TrackDialogs();

    Runtime& rt_;
    SoundCardDeck& deck_;
    AdjustVideo& video_;
    Popup& popup_;
    DownloadPopup& download_;
    SoundCardApplicationManager& manager_;
    ScoreManager& score_;
    StarContainer& stars_;
    ParentalGate& gate_;
    std::map<std::string, UIElement*> dialogs_;  // Popup, SettingsPopup, PremiumPopup, ...
    std::map<std::string, bool> wasVisible_;
    std::vector<std::string> openOrder_;
    int lastPopCount_ = 0;
    bool dialogsChanged_ = true;
    bool premiumRan_ = false;  // the premium run was going at the last frame
    long frame_ = 0;
    bool pointerDown_ = false;
    std::vector<std::string> recent_;
    std::map<std::string, long> reached_;
    bool wasDocked_ = false;
    bool downloadFailed_ = false;
    long gatedActions_ = 0;  // links opened and premium runs started
    bool away_ = false;
    bool touchedSinceBack_ = true;
    bool scoreShown_ = false;
};

}  // namespace sc::test
