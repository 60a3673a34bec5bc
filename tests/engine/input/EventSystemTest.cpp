// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include "engine/input/EventSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

struct DragRecorder : Component, IDragHandler {
    int begins = 0, drags = 0, ends = 0;
    Vec2 total;
    bool clearTargetOnDrag = false;
    void OnBeginDrag(PointerEventData&) override { ++begins; }
    void OnDrag(PointerEventData& e) override {
        ++drags;
        total = total + e.delta;
        if (clearTargetOnDrag) e.pointerDrag = nullptr;
    }
    void OnEndDrag(PointerEventData&) override { ++ends; }
};

class EventSystemTest : public ::testing::Test {
protected:
    EventSystemTest() : rt({.screenWidth = 1920, .screenHeight = 1080}) {
        Node& canvas = rt.CreateRoot("canvas");
        canvas.AddCanvas();
        button = &canvas.CreateChild("button");
        button->SetSize(200, 100);
        button->AddImage();
        button->AddButton().onClick = [this] { ++clicks; };
        overlay = &canvas.CreateChild("overlay");
        overlay->StretchToParent();
        overlay->AddImage();
        overlay->AddCanvasGroup().blocksRaycasts = false;
        rt.RunFrame();
    }
    void Tap(Vec2 p) {
        rt.Input().PointerDown(p);
        rt.Input().PointerUp(p);
        rt.RunFrame();
    }
    Runtime rt;
    Node* button;
    Node* overlay;
    int clicks = 0;
};

TEST_F(EventSystemTest, ClicksFollowCanvasGroupsAndInteractableFlags) {
    const Vec2 centre{960, 540};
    struct Case {
        const char* what;
        bool overlayBlocks;
        bool buttonInteractable;
        bool groupInteractable;
        int clicks;
    };
    const Case cases[] = {
        {"overlay passes touches", false, true, true, 1},
        {"overlay blocks touches", true, true, true, 0},
        {"button not interactable", false, false, true, 0},
        {"parent group not interactable", false, true, false, 0},
    };
    for (const Case& c : cases) {
        clicks = 0;
        overlay->canvasGroup->blocksRaycasts = c.overlayBlocks;
        button->button->interactable = c.buttonInteractable;
        rt.FindRoot("canvas")->AddCanvasGroup().interactable = c.groupInteractable;
        Tap(centre);
        EXPECT_EQ(clicks, c.clicks) << c.what;
    }
}

TEST_F(EventSystemTest, HitTestUsesReverseDrawingOrderAndCanvasSorting) {
    EXPECT_EQ(rt.Input().HitTest({960, 540}), button);
    overlay->canvasGroup->blocksRaycasts = true;
    EXPECT_EQ(rt.Input().HitTest({960, 540}), overlay);
    // A sub-canvas with a lower sorting order draws below the root canvas's content.
    overlay->AddCanvas().sortingOrder = -5;
    EXPECT_EQ(rt.Input().HitTest({960, 540}), button);
    EXPECT_EQ(rt.Input().HitTest({20, 20}), overlay);
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdCancelsTheClickAndCanBeEnded) {
    auto& rec = button->AddComponent<DragRecorder>();
    rt.Input().dragThreshold = 10;
    rt.Input().PointerDown({960, 540});
    rt.Input().PointerMove({965, 540});  // below the threshold
    rt.RunFrame();
    EXPECT_EQ(rec.begins, 0);
    rt.Input().PointerMove({975, 530});
    rt.Input().PointerMove({985, 520});
    rt.Input().PointerUp({985, 520});
    rt.RunFrame();
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.drags, 2);
    EXPECT_EQ(rec.ends, 1);
    EXPECT_FLOAT_EQ(rec.total.x, 20);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, ClearingTheDragTargetEndsTheGestureForEveryone) {
    auto& rec = button->AddComponent<DragRecorder>();
    rec.clearTargetOnDrag = true;
    rt.Input().PointerDown({960, 540});
    rt.Input().PointerMove({960, 500});
    rt.Input().PointerMove({960, 450});
    rt.Input().PointerUp({960, 450});
    rt.RunFrame();
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.drags, 1);
    EXPECT_EQ(rec.ends, 0);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, BackKeyIsSeenForOneFrame) {
    rt.Input().BackKey();
    rt.RunFrame();
    EXPECT_TRUE(rt.Input().BackKeyReleasedThisFrame());
    rt.RunFrame();
    EXPECT_FALSE(rt.Input().BackKeyReleasedThisFrame());
}

}  // namespace
}  // namespace sc
