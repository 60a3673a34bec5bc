// SPDX-License-Identifier: Apache-2.0
// The message dialog on the headless host: its kinds and button groups, the buttons' actions, the
// update notice that comes back after OK, and keys without a text.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/Log.h"
#include "core/LocalizationError.h"
#include "features/deck/DeckGestures.h"
#include "features/ui/Popup.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

// Drives one dialog inside a headless app, by direct calls and by scripted taps and keys, and
// reads the outcome back through state paths, the showing count and the log. Each test gets a new
// app, but the table-driven tests show the same dialog again for every row, so a row also starts
// from what the last one left behind. Counts are therefore compared with a value taken just before
// the step under test.
class PopupTest : public ::testing::Test {
protected:
    bool Shown() {
        return app.Holds("ui.Popup.visible == true") &&
               app.Holds("ui.PopupBackground.visible == true");
    }
    // Not the negation of Shown: with only the dialog or only its background visible, both helpers
    // return false, so a half-closed dialog fails either check.
    bool Hidden() {
        return app.Holds("ui.Popup.visible == false") &&
               app.Holds("ui.PopupBackground.visible == false");
    }
    std::string Text(const char* label) {
        return std::get<std::string>(app.Read(std::string("Popup.") + label + ".text"));
    }

    // Must stay above popup, whose initialiser searches this app; members are built in the order
    // of their declaration.
    HeadlessApp app;
    Popup& popup = Find<Popup>(app);
};

struct KindCase {
    const char* name;
    std::function<void(Popup&)> show;
    PopupType type;
    const char* title;
    const char* description;
    bool yesNo;
};

TEST_F(PopupTest, EachKindShowsItsTextsAndOneButtonGroupAndReplacesTheLastOne) {
    // The two-button exit dialog comes first and last with one-button kinds between them, so the
    // groups have to switch in both directions.
    const KindCase cases[] = {
        {"exit",
         [](Popup& p) {
             p.Pop(PopupType::ExitConfirm, "Quit.Title", "Quit.Description", true, "");
         },
         PopupType::ExitConfirm, "Quit", "Bye for now, see you soon! Quit the app?", true},
        {"network lost",
         [](Popup& p) {
             p.Pop(PopupType::Information, "Notice.Title", "Notice.Internetlost", false, "");
         },
         PopupType::Information, "Notice",
         "The internet connection was lost.\nPlease check it and try again.", false},
        {"storage full", [](Popup& p) { p.StorageFullPopup(); }, PopupType::Information, "Notice",
         "Oops, there is not enough space on this device. Please free up some space and try again.",
         false},
        {"update", [](Popup& p) { p.UpdatePopup(); }, PopupType::Update, "Notice",
         "A new version is here!\nPlease update the app to keep playing.", false},
        {"exit again",
         [](Popup& p) {
             p.Pop(PopupType::ExitConfirm, "Quit.Title", "Quit.Description", true, "");
         },
         PopupType::ExitConfirm, "Quit", "Bye for now, see you soon! Quit the app?", true},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.name);
        c.show(popup);
        app.Frames(1);
        EXPECT_EQ(popup.Type(), c.type);
        EXPECT_EQ(Text("Title"), c.title);
        EXPECT_EQ(Text("Description"), c.description);
        // The bool compares as 1 or 0 with the number read. The next line expects the opposite, so
        // showing both groups or neither fails.
        EXPECT_EQ(app.Number("Popup.ButtonGroupYesNo.active"), c.yesNo);
        EXPECT_EQ(app.Number("Popup.ButtonGroupOK.active"), !c.yesNo);
        EXPECT_TRUE(Shown());
    }
}

struct ButtonCase {
    const char* name;
    PopupType type;
    bool yesNo;
    const char* button;  // path below Popup
    bool quits;
};

TEST_F(PopupTest, ButtonsCloseTheDialogAndOnlyTheExitConfirmationQuits) {
    const ButtonCase cases[] = {
        {"information OK", PopupType::Information, false, "ButtonGroupOK.buttonOK", false},
        {"exit No", PopupType::ExitConfirm, true, "ButtonGroupYesNo.buttonNo", false},
        // Shown with one button, the exit confirmation's OK only closes it.
        {"exit with one button", PopupType::ExitConfirm, false, "ButtonGroupOK.buttonOK", false},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        popup.Pop(c.type, "Notice.Title", "Notice.Update", c.yesNo, "");
        // The row completes the path: the second one runs "tap Popup.ButtonGroupYesNo.buttonNo".
        app.Run(std::string("wait 0.3\ntap Popup.") + c.button + "\nwait 0.3");
        EXPECT_TRUE(Hidden());
        EXPECT_EQ(app.Rt().QuitRequested(), c.quits);
    }
    // Without the two-button group there is nothing to confirm with.
    popup.Pop(PopupType::ExitConfirm, "Quit.Title", "Quit.Description", false, "");
    app.Run("wait 0.3");
    // Script hands back the failure of the tap as a result, so a button that cannot be tapped is
    // something to check here.
    EXPECT_FALSE(app.Script("tap Popup.ButtonGroupYesNo.buttonYes"));
    EXPECT_FALSE(app.Rt().QuitRequested());
}

TEST_F(PopupTest, SeveralUpdateRequestsBeforeAFrameShowTheNoticeOnce) {
    const int before = popup.PopCount();
    for (int i = 0; i < 3; ++i) popup.UpdatePopup();
    // More than one frame, so that a second or third showing still queued would come up and be
    // counted.
    app.Frames(3);
    EXPECT_EQ(popup.PopCount(), before + 1);
    EXPECT_EQ(popup.Type(), PopupType::Update);
    EXPECT_TRUE(Shown());
}

TEST_F(PopupTest, OkOnTheUpdateNoticeOpensTheLinkAndTheNoticeComesBackUntilTheBackKey) {
    const std::string link = "https://store.example/soundcards?from=popup-test";
    popup.SetExternExtra(link);
    popup.UpdatePopup();
    app.Run("wait 0.3");
    // Taken once the first notice is up, so the later shown + 1 stands for its return alone.
    const int shown = popup.PopCount();
    // Logged without its query, which may carry a token.
    const std::string logged = "Open URL: https://store.example/soundcards?***";
    const size_t opened = log::HistoryCount(logged);
    // The tap on OK leads to the parental gate, whose button is held for 3.2 s before the log is
    // looked at.
    app.Run("tap Popup.ButtonGroupOK.buttonOK\nhold ui.ParentalGate.buttonHold 3.2");
    EXPECT_EQ(log::HistoryCount(logged), opened + 1);
    // This text comes from the query of the link, the part the log must not hold.
    EXPECT_EQ(log::HistoryCount("popup-test"), 0u);
    EXPECT_EQ(popup.PopCount(), shown + 1);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(popup.Type(), PopupType::Update);
    EXPECT_EQ(Text("Description"),
              "A new version is here!\nPlease update the app to keep playing.");
    // The back key closes it for good.
    app.Run("wait 0.3\nkey back\nwait 1");
    EXPECT_TRUE(Hidden());
    // Still the count from before the back key: the second of waiting brought no further notice.
    EXPECT_EQ(popup.PopCount(), shown + 1);
}

TEST_F(PopupTest, KeyWithoutATextStopsTheDialogBeforeItIsShown) {
    // Each pair has one unknown key and one known key, so the title and the description are each
    // looked up on their own.
    const std::pair<const char*, const char*> keys[] = {{"No.Such.Title", "Notice.Update"},
                                                        {"Notice.Title", "No.Such.Description"}};
    for (const auto& [title, description] : keys) {
        SCOPED_TRACE(title);
        const int before = popup.PopCount();
        EXPECT_THROW(popup.Pop(PopupType::Information, title, description, false, ""),
                     LocalizationError);
        // The exception has already left Pop; these frames would bring up a dialog it had left
        // half shown.
        app.Frames(2);
        EXPECT_TRUE(Hidden());
        EXPECT_EQ(popup.PopCount(), before);
    }
}

}  // namespace
}  // namespace sc::test
