// SPDX-License-Identifier: Apache-2.0
// Raised UI elements (the dialogs) open above the raised elements already shown, whatever order
// they were built in, and never below their own sorting order.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Node.h"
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

}  // namespace
}  // namespace sc
