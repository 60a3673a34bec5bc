// SPDX-License-Identifier: Apache-2.0
// Fitting UI elements into the screen's safe area: the insets become corner offsets in layout
// units, refitted only when the safe area changes; and the real screens keep their edge controls
// inside it.

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/SingAlongFakes.h"
#include "features/ui/PinToSafeArea.h"
#include "support/HeadlessApp.h"

namespace sc {
namespace {

class SafeAreaDevice : public test::NullDevice {
public:
    int ScreenWidth() const override { return width; }
    int ScreenHeight() const override { return height; }
    RectF SafeArea() const override { return area; }
    int width = 1920;
    int height = 1080;
    RectF area{0, 0, 1920, 1080};
};

// A canvas of 1920 x 1080 layout units on a screen of twice that, with one pinned element.
struct PinnedElement {
    PinnedElement() {
        RuntimeOptions options;
        options.screenWidth = 3840;
        options.screenHeight = 2160;
        runtime = std::make_unique<Runtime>(options);
        device.width = 3840;
        device.height = 2160;
        device.area = {0, 0, 3840, 2160};
        Node& canvas = runtime->CreateRoot("Canvas");
        canvas.AddCanvas();
        element = &canvas.CreateChild("SafeArea");
        element->StretchToParent();
        pin = &element->AddComponent<PinToSafeArea>(device);
    }
    std::unique_ptr<Runtime> runtime;
    SafeAreaDevice device;
    Node* element = nullptr;
    PinToSafeArea* pin = nullptr;
};

void ExpectOffsets(const Node& node, Vec2 min, Vec2 max) {
    EXPECT_NEAR(node.OffsetMin().x, min.x, 0.01f);
    EXPECT_NEAR(node.OffsetMin().y, min.y, 0.01f);
    EXPECT_NEAR(node.OffsetMax().x, max.x, 0.01f);
    EXPECT_NEAR(node.OffsetMax().y, max.y, 0.01f);
}

TEST(PinToSafeArea, InsetsBecomeOffsetsInLayoutUnits) {
    PinnedElement p;
    p.runtime->RunFrame();
    EXPECT_EQ(p.pin->parentRectTransform, p.element);
    EXPECT_EQ(p.pin->lastSafeArea, (RectF{0, 0, 3840, 2160}));
    ExpectOffsets(*p.element, {0, 0}, {0, 0});  // no insets

    // A notch of 200 px on the left, a bar of 100 px at the bottom and 60 px at the top; the
    // element is 1920 units over 3840 px, so k = 0.5. The larger inset of each axis is taken on
    // both sides: the element keeps the screen's centre.
    p.device.area = {200, 100, 3640, 2000};
    p.runtime->RunFrame();
    ExpectOffsets(*p.element, {100, 50}, {-100, -50});
    EXPECT_EQ(p.pin->lastSafeArea, p.device.area);
    EXPECT_NEAR(p.element->RectSize().x, 1720, 0.01f);
    Vec2 corners[4];
    p.element->WorldCorners(corners);
    EXPECT_NEAR((corners[0].x + corners[2].x) / 2, 1920, 0.01f);  // the screen's centre
    EXPECT_NEAR((corners[0].y + corners[2].y) / 2, 1080, 0.01f);
}

TEST(PinToSafeArea, ARotationMovesTheInsetToTheOtherSideOnTheNextFrame) {
    PinnedElement p;
    p.device.area = {300, 0, 3540, 2160};
    p.runtime->RunFrame();
    ExpectOffsets(*p.element, {150, 0}, {-150, 0});

    p.device.area = {0, 0, 3540, 2160};
    p.runtime->RunFrame();
    // k comes from the narrowed width the first fit left: 1620 / 3840.
    const float k = 1620.0f / 3840.0f;
    ExpectOffsets(*p.element, {300 * k, 0}, {-300 * k, 0});
}

TEST(PinToSafeArea, RefitsOnlyWhenTheSafeAreaChanges) {
    PinnedElement p;
    p.device.area = {200, 0, 3640, 2160};
    p.runtime->RunFrame();
    p.element->SetOffsetMin({7, 7});  // moved by something else
    p.runtime->RunFrame();
    ExpectOffsets(*p.element, {7, 7}, {-100, 0});

    PinnedElement none;  // a platform that reports no safe area: nothing is applied
    none.device.area = {0, 0, 0, 0};
    none.runtime->RunFrame();
    EXPECT_EQ(none.pin->lastSafeArea, (RectF{}));
    ExpectOffsets(*none.element, {0, 0}, {0, 0});
}

// Every control near a screen edge lies inside the safe area given on the command line.
TEST(PinToSafeAreaScreens, EdgeControlsStayInsideTheSafeArea) {
    const RectF safe{160, 40, 1920 - 160 - 100, 1080 - 40 - 70};
    test::HeadlessAppOptions options;
    options.safeArea = RectI{160, 40, 1920 - 160 - 100, 1080 - 40 - 70};
    test::HeadlessApp app(options);
    const auto inside = [&](const std::string& path) {
        SCOPED_TRACE(path);
        Node* node = app.NodeAt(path);
        ASSERT_NE(node, nullptr);
        Vec2 corners[4];
        node->WorldCorners(corners);
        for (const Vec2& c : corners) {
            // World units are screen pixels here: the window is the reference size.
            EXPECT_GE(c.x, safe.x - 0.5f);
            EXPECT_LE(c.x, safe.x + safe.w + 0.5f);
            EXPECT_GE(c.y, safe.y - 0.5f);
            EXPECT_LE(c.y, safe.y + safe.h + 0.5f);
        }
    };
    app.Frames(2);
    EXPECT_TRUE(app.Holds("PinToSafeArea.lastSafeArea.x == 160"));
    EXPECT_TRUE(app.Holds("PinToSafeArea.lastSafeArea.height == 970"));
    for (const char* path : {"PackSelector.buttonSlideLeft", "PackSelector.buttonSlideRight",
                             "PackSelector.buttonStart"})
        inside(path);
    app.Run("tap PackSelector.buttonStart\nwait 2");
    for (const char* path :
         {"SoundCardDeck.buttonHome", "SoundCardDeck.obj_optionbtnEnable",
          "SoundCardDeck.buttonFlip", "SoundCardDeck.buttonPlay", "SoundCardDeck.buttonSing",
          "SoundCardDeck.buttonSlideLeft", "SoundCardDeck.buttonSlideRight"})
        inside(path);
}

}  // namespace
}  // namespace sc
