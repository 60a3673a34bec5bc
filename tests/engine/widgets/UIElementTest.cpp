// SPDX-License-Identifier: Apache-2.0
// Raised UI elements (the dialogs) open above the raised elements already shown, whatever order
// they were built in, and never below their own sorting order; only the top one shows.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Parts.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"

namespace sc {
namespace {

class UIElementRaise : public ::testing::Test {
protected:
    UIElement& Layer(const std::string& name, int order, bool raised) {
        Node& n = rt.CreateRoot(name);
        n.AddCanvas().sortingOrder = order;
        auto& e = n.AddComponent<UIElement>(name, UIElementManager::kDefaultCategory, false);
        e.raiseOnShow = raised;
        return e;
    }
    int Order(const std::string& name) {
        return rt.UI().Find(name)->GetNode().canvas->sortingOrder;
    }

    Runtime rt;
};

TEST_F(UIElementRaise, ADialogOpensAboveTheDialogsShownAndNeverBelowItsOwnOrder) {
    Layer("Settings", 35, true);
    Layer("Download", 45, true);
    Layer("Background", 40, true);
    Layer("Dialog", 41, true);
    Layer("Overlay", 50, false);
    UIElementManager& ui = rt.UI();

    ui.Show("Download");
    EXPECT_EQ(Order("Download"), 45);
    // The message dialog over the download dialog: its background, then itself, both above.
    ui.Show("Background");
    ui.Show("Dialog");
    EXPECT_EQ(Order("Background"), 46);
    EXPECT_EQ(Order("Dialog"), 47);
    // Closed and opened alone, it keeps its own order; the element that is not raised is left.
    ui.Hide("Background");
    ui.Hide("Dialog");
    ui.Hide("Download");
    ui.Show("Dialog");
    EXPECT_EQ(Order("Dialog"), 41);
    ui.Show("Overlay");
    EXPECT_EQ(Order("Overlay"), 50);
    // Shown again while open, a dialog comes back on top.
    ui.Show("Settings");
    EXPECT_EQ(Order("Settings"), 42);
    ui.Show("Dialog");
    EXPECT_EQ(Order("Dialog"), 43);
}

// Dialogs that stack (a page, the offer it opened, the download the offer started) show one at a
// time: the ones under the top one fade out and take no touches, and come back as it closes. A
// dialog's backdrop shows with it.
TEST_F(UIElementRaise, OnlyTheTopDialogShowsAndTakesTouches) {
    UIElement& settings = Layer("Settings", 35, true);
    UIElement& premium = Layer("Premium", 36, true);
    UIElement& download = Layer("Download", 45, true);
    UIElement& backdrop = Layer("Background", 40, true);
    backdrop.isBackdrop = true;
    UIElement& dialog = Layer("Dialog", 41, true);
    UIElementManager& ui = rt.UI();
    const auto shows = [&](UIElement& e) {
        const CanvasGroup& g = *e.GetNode().canvasGroup;
        return g.alpha > 0.99f && g.blocksRaycasts && g.interactable;
    };
    const auto hidden = [&](UIElement& e) {
        const CanvasGroup& g = *e.GetNode().canvasGroup;
        return g.alpha < 0.01f && !g.blocksRaycasts && !g.interactable;
    };
    const auto settle = [&] {
        for (int i = 0; i < 30; ++i) rt.RunFrame();
    };

    ui.Show("Settings");
    settle();
    EXPECT_TRUE(shows(settings));
    ui.Show("Premium");
    // At once, the page under the offer takes no touches; it has faded out when the offer is in.
    EXPECT_FALSE(settings.GetNode().canvasGroup->blocksRaycasts);
    settle();
    EXPECT_TRUE(hidden(settings));
    EXPECT_TRUE(settings.IsVisible());
    EXPECT_TRUE(settings.IsCovered());
    EXPECT_TRUE(shows(premium));
    ui.Show("Download");
    settle();
    EXPECT_TRUE(hidden(settings) && hidden(premium) && shows(download));

    // The message dialog over them all, with its backdrop.
    ui.Show("Background");
    ui.Show("Dialog");
    settle();
    EXPECT_TRUE(shows(backdrop) && shows(dialog));
    EXPECT_TRUE(hidden(download));
    ui.Hide("Dialog");
    ui.Hide("Background");
    settle();
    EXPECT_TRUE(shows(download) && hidden(premium));

    // Closing the top one brings back the one under it; closing two at once, the page.
    ui.Hide("Download");
    ui.Hide("Premium");
    settle();
    EXPECT_TRUE(hidden(download) && hidden(premium));
    EXPECT_TRUE(shows(settings));
    EXPECT_FALSE(settings.IsCovered());
    // A covered dialog that closes stays closed when the one above it goes.
    ui.Show("Premium");
    ui.Hide("Settings");
    ui.Hide("Premium");
    settle();
    EXPECT_TRUE(hidden(settings) && hidden(premium));
    EXPECT_FALSE(settings.IsVisible());
}

}  // namespace
}  // namespace sc
