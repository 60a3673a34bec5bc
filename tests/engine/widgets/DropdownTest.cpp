// SPDX-License-Identifier: Apache-2.0
// The drop-down list widget on a bare runtime: taps open the list, pick options and close it.

#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/Dropdown.h"

namespace sc {
namespace {

class DropdownTest : public ::testing::Test {
protected:
    DropdownTest() : rt({.screenWidth = 1920, .screenHeight = 1080}) {
        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas();
        // A button under the list's area: an open list must take the taps meant for it.
        Node& below = canvas.CreateChild("below");
        below.SetSize(400, 400);
        below.SetLocalPosition({0, -200, 0});
        below.AddImage();
        below.AddButton().onClick = [this] { ++belowClicks; };
        Node& node = canvas.CreateChild("dropdown");
        node.SetSize(400, 100);
        node.SetLocalPosition({0, 200, 0});
        dropdown = &node.AddComponent<Dropdown>();
        dropdown->SetOptions({"one", "two", "three"});
        dropdown->onChanged = [this](int i) { changes.push_back(i); };
        rt.RunFrame();
    }
    void Tap(const Node& n) {
        Vec2 c[4];
        n.WorldCorners(c);
        const Vec2 centre{(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
        rt.Input().PointerDown(centre);
        rt.Input().PointerUp(centre);
        rt.RunFrame();
    }
    void TapAt(Vec2 p) {
        rt.Input().PointerDown(p);
        rt.Input().PointerUp(p);
        rt.RunFrame();
    }

    Runtime rt;
    Dropdown* dropdown = nullptr;
    std::vector<int> changes;
    int belowClicks = 0;
};

TEST_F(DropdownTest, PickingAnOptionShowsItInTheCaptionClosesTheListAndReportsOnlyChanges) {
    EXPECT_EQ(dropdown->Value(), -1);
    EXPECT_EQ(dropdown->CaptionText(), "");
    EXPECT_FALSE(dropdown->IsExpanded());

    Tap(dropdown->GetNode());
    ASSERT_TRUE(dropdown->IsExpanded());
    // The second option hangs below the caption, over the other button.
    Tap(*dropdown->OptionNode(1));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->Value(), 1);
    EXPECT_EQ(dropdown->CaptionText(), "two");
    EXPECT_EQ(belowClicks, 0);

    // Picking the shown option again changes nothing and reports nothing.
    Tap(dropdown->GetNode());
    Tap(*dropdown->OptionNode(1));
    Tap(dropdown->GetNode());
    Tap(*dropdown->OptionNode(2));
    EXPECT_EQ(changes, (std::vector<int>{1, 2}));
    EXPECT_EQ(dropdown->CaptionText(), "three");
}

TEST_F(DropdownTest, ATapOutsideTheOpenListClosesItWithoutAChoiceAndIsNotPassedOn) {
    Tap(dropdown->GetNode());
    ASSERT_TRUE(dropdown->IsExpanded());
    TapAt({100, 1000});
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(changes.empty());
    // Closed, the list no longer covers the button below it.
    Tap(*rt.FindRoot("canvas")->Find("below"));
    EXPECT_EQ(belowClicks, 1);
}

TEST_F(DropdownTest, SelectingFromCodeAndReplacingOptions) {
    dropdown->SetValueWithoutNotify(2);
    EXPECT_EQ(dropdown->CaptionText(), "three");
    EXPECT_TRUE(changes.empty());
    dropdown->SetOptionText(2, "drei");
    EXPECT_EQ(dropdown->CaptionText(), "drei");
    EXPECT_EQ(dropdown->OptionNode(2)->Find("label")->text->GetText(), "drei");
    // Shrinking the options past the selection clears it; an out-of-range value selects nothing.
    dropdown->SetOptions({"a", "b"});
    EXPECT_EQ(dropdown->Value(), -1);
    EXPECT_EQ(dropdown->CaptionText(), "");
    EXPECT_EQ(dropdown->OptionNode(2), nullptr);
    dropdown->SetValue(5);
    EXPECT_EQ(dropdown->Value(), -1);
    EXPECT_TRUE(changes.empty());
}

}  // namespace
}  // namespace sc
