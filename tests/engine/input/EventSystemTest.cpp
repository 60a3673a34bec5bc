// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/input/EventSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

// Feeds pointer, back key and app state events into a runtime's input and checks which nodes
// react. The base fixture lays a full-size overlay over a button that counts its clicks; the
// derived one adds a pad that records drags and app changes, for tests with several pointers.
// Gesture results are read after a RunFrame, except with EndGesturesUnder, which must have ended
// the drag by the time it returns. The drag recorder counts the three callbacks, sums the
// movement, and can clear the event's drag target to give up a gesture from inside OnDrag.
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
        // Centred on a 1920 by 1080 screen, the button covers x 860 to 1060 and y 490 to 590,
        // which decides which of the points used below are on it.
        button->SetSize(200, 100);
        button->AddImage();
        button->AddButton().onClick = [this] { ++clicks; };
        // Created after the button and so above it across the whole canvas. It starts out letting
        // touches through, and a test that wants it in the way turns blocksRaycasts on.
        overlay = &canvas.CreateChild("overlay");
        overlay->StretchToParent();
        overlay->AddImage();
        overlay->AddCanvasGroup().blocksRaycasts = false;
        rt.RunFrame();
    }
    void Tap(Vec2 p) {
        // Press and release both arrive before the frame runs, so a tap shorter than one frame has
        // to count as a click.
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
        // The count and the three flags are set anew on each pass, so no case inherits anything
        // from the one before. The group sits on the canvas, so the last case shows a parent's
        // flag stopping a button whose own flag is on.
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
    // This point is outside the button, so the overlay is still hit there: the lower sorting order
    // puts it behind, but does not switch it off.
    EXPECT_EQ(rt.Input().HitTest({20, 20}), overlay);
}

TEST_F(EventSystemTest, DragStartsPastTheThresholdCancelsTheClickAndCanBeEnded) {
    auto& rec = button->AddComponent<DragRecorder>();
    rt.Input().dragThreshold = 10;
    rt.Input().PointerDown({960, 540});
    rt.Input().PointerMove({965, 540});  // below the threshold
    rt.RunFrame();
    EXPECT_EQ(rec.begins, 0);
    // Now 15 across and 10 up from the press, about 18 pixels in all and past the threshold of 10.
    // The drag begins here and this move already counts as its first OnDrag.
    rt.Input().PointerMove({975, 530});
    rt.Input().PointerMove({985, 520});
    rt.Input().PointerUp({985, 520});
    rt.RunFrame();
    EXPECT_EQ(rec.begins, 1);
    EXPECT_EQ(rec.drags, 2);
    EXPECT_EQ(rec.ends, 1);
    // The moves from 965 to 975 and from 975 to 985 give 20. The 5 pixels moved before the drag
    // began are not made up for, or this would be 25.
    EXPECT_FLOAT_EQ(rec.total.x, 20);
    // The release at (985, 520) is still on the button, so it is the drag that cancels the click
    // and not the position.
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
    // A handler that clears pointerDrag gets no OnEndDrag, so it has to tidy up after itself when
    // it gives up the gesture. The second move does not reach it either.
    EXPECT_EQ(rec.ends, 0);
    EXPECT_EQ(clicks, 0);
}

TEST_F(EventSystemTest, BackKeyIsSeenForOneFrame) {
    rt.Input().BackKey();
    rt.RunFrame();
    // The flag holds from the frame that takes in the key until the next frame runs, so code that
    // looks once per frame sees one press once.
    EXPECT_TRUE(rt.Input().BackKeyReleasedThisFrame());
    rt.RunFrame();
    EXPECT_FALSE(rt.Input().BackKeyReleasedThisFrame());
}

// A drag pad beside the button, and a component that hears the app leave and come back.
struct AppStateRecorder : Component {
    std::vector<std::string> heard;
    void OnAppBackground() override { heard.push_back("background"); }
    void OnAppForeground() override { heard.push_back("foreground"); }
};

// Adds a pad well to the right of the button, covering x 1460 to 1660, so that one pointer can
// drag while another taps without the two overlapping. It is created after the overlay and so lies
// above it.
class PointersTest : public EventSystemTest {
protected:
    PointersTest() {
        pad = &rt.FindRoot("canvas")->CreateChild("pad");
        pad->SetSize(200, 200);
        pad->anchoredPosition = {600, 0};  // centred at (1560, 540)
        pad->AddImage();
        drags = &pad->AddComponent<DragRecorder>();
        state = &pad->AddComponent<AppStateRecorder>();
        rt.RunFrame();
    }
    // Presses pointer `id` on the pad and drags it by 40 pixels.
    void DragPad(int id) {
        // Neither releases the pointer nor runs a frame; both are left to the test. The single
        // move of 40 pixels is enough to begin the drag and also counts as one OnDrag.
        rt.Input().PointerDown(padCentre, id);
        rt.Input().PointerMove(padCentre + Vec2{0, -40}, id);
    }
    const Vec2 buttonCentre{960, 540}, padCentre{1560, 540};
    Node* pad;
    DragRecorder* drags;
    AppStateRecorder* state;
};

TEST_F(PointersTest, EveryPointerHasAGestureOfItsOwn) {
    DragPad(1);
    rt.Input().PointerDown(buttonCentre, 2);
    rt.RunFrame();
    EXPECT_TRUE(button->button->pressed);
    // The second argument is the pointer that asks: for pointer 2 the pad is held by another,
    // while pointer 1 is the one dragging it and gets false.
    EXPECT_TRUE(rt.Input().IsDraggedByAnotherPointer(*drags, 2));
    EXPECT_FALSE(rt.Input().IsDraggedByAnotherPointer(*drags, 1));
    rt.Input().PointerUp(buttonCentre, 2);
    rt.Input().PointerMove(padCentre + Vec2{0, -80}, 1);
    rt.RunFrame();
    EXPECT_EQ(clicks, 1) << "the second finger's tap works while the first drags";
    EXPECT_FALSE(button->button->pressed);
    EXPECT_EQ(drags->drags, 2);
    EXPECT_EQ(drags->ends, 0);
    rt.Input().PointerUp(padCentre + Vec2{0, -80}, 1);
    rt.RunFrame();
    EXPECT_EQ(drags->ends, 1);
    EXPECT_FALSE(rt.Input().IsPointerDown());
}

TEST_F(PointersTest, AGestureWhoseReleaseWasLostEndsWithoutAClickWhenItsPointerPressesAgain) {
    // A press on the button and a drag on the pad, neither released.
    rt.Input().PointerDown(buttonCentre, 0);
    DragPad(1);
    rt.RunFrame();
    // Each pointer presses again: the drag gets its end where the pointer was last seen, the
    // pressed button no click; the new presses are gestures of their own.
    rt.Input().PointerDown(padCentre, 0);
    rt.Input().PointerUp(padCentre, 0);
    rt.Input().PointerDown(buttonCentre, 1);
    rt.Input().PointerUp(buttonCentre, 1);
    rt.RunFrame();
    EXPECT_EQ(drags->ends, 1);
    // Ending the lost drag adds no movement: the total stays at the 40 pixels of DragPad, although
    // pointer 1 presses again far away on the button.
    EXPECT_FLOAT_EQ(drags->total.y, -40);
    EXPECT_EQ(clicks, 1) << "the new tap clicks, the lost press does not";
    EXPECT_FALSE(button->button->pressed);
}

TEST_F(PointersTest, LeavingTheAppEndsEveryGestureBeforeTheComponentsHearIt) {
    DragPad(3);
    rt.Input().PointerDown(buttonCentre, 4);
    rt.Input().WentToBackground();
    rt.Input().PointerUp(buttonCentre, 4);  // the host forgot it: a release that finds nothing
    rt.RunFrame();
    EXPECT_TRUE(rt.InBackground());
    EXPECT_EQ(drags->ends, 1);
    // The release came on the button, but leaving the app had already ended that press, so there
    // is no click.
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(rt.Input().IsPointerDown());
    EXPECT_EQ(state->heard, (std::vector<std::string>{"background"}));
    rt.Input().WentToBackground();  // said twice, heard once
    rt.Input().CameToForeground();
    rt.RunFrame();
    EXPECT_FALSE(rt.InBackground());
    EXPECT_EQ(state->heard, (std::vector<std::string>{"background", "foreground"}));
}

TEST_F(PointersTest, HidingAScreenEndsTheGesturesPressedInsideIt) {
    DragPad(1);
    rt.Input().PointerDown(buttonCentre, 2);
    rt.RunFrame();
    rt.Input().EndGesturesUnder(*pad);
    // Checked before another frame runs. The pad itself counts as under the node given, while the
    // press on the button, a sibling, goes on and still clicks below.
    EXPECT_EQ(drags->ends, 1);
    EXPECT_TRUE(rt.Input().IsPointerDown(2));
    EXPECT_FALSE(rt.Input().IsPointerDown(1));
    rt.Input().PointerMove(padCentre, 1);  // a pointer whose gesture ended moves nothing
    rt.Input().PointerUp(buttonCentre, 2);
    rt.RunFrame();
    EXPECT_EQ(drags->drags, 1);
    EXPECT_EQ(clicks, 1);
}

}  // namespace
}  // namespace sc
