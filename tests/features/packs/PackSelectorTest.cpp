// SPDX-License-Identifier: Apache-2.0
// The pack screen on the headless host: the looping pack carousel, its arrows, the current pack
// and the start button, driven by taps and swipes.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "features/deck/DeckGestures.h"
#include "features/packs/PackSelector.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

// Each test starts its own HeadlessApp, sends taps and waits through Run or a Finger, then reads
// named values of the running app through Number and Holds. Order matters because a snap takes app
// time: state read straight after a tap is the mid-snap state, and the settled pack is read after
// a wait on the scroller. Pack indices count from 0 while sprite names count from 1, so index 1
// goes with soundcard_bg_pack2.
constexpr int kPackCount = 6;  // the demo catalogue's packs

TEST(PackSelector, BuildsOneCellPerPackInPackOrder) {
    HeadlessApp app;
    EXPECT_EQ(app.Number("PackSelector.packCount"), kPackCount);
    EXPECT_EQ(app.Number("PackSelector.scroller.cellCount"), kPackCount);
    // The cells in view around the first pack; with looping the last pack sits to its left.
    for (int pack : {0, 1, kPackCount - 1}) {
        const std::string cell = "Packs.pack[" + std::to_string(pack) + "]";
        SCOPED_TRACE(cell);
        EXPECT_TRUE(
            app.Holds(cell + ".image.sprite == \"card_pack" + std::to_string(pack + 1) + "\""));
        EXPECT_EQ(app.Number(cell + ".width"), PackSelector::kCellSize);
    }
    // The two comparisons together give the order 5, 0, 1 from left to right, so the last pack is
    // laid out before the first one.
    EXPECT_LT(app.Number("Packs.pack[5].x"), app.Number("Packs.pack[0].x"));
    EXPECT_LT(app.Number("Packs.pack[0].x"), app.Number("Packs.pack[1].x"));
}

TEST(PackSelector, ArrowSnapChangesBackgroundAndCurrentPackAndHoldsTheStartButtonMeanwhile) {
    HeadlessApp app;
    EXPECT_TRUE(app.Holds("PackSelector.backgroundImage.sprite == \"soundcard_bg_pack1\""));
    app.Run("tap PackSelector.buttonSlideRight");
    // Mid-snap: the start button cannot be pressed, and a tap on it opens nothing.
    EXPECT_TRUE(app.Holds("PackSelector.scroller.isSnapping == true"));
    EXPECT_TRUE(app.Holds("PackSelector.buttonStart.interactable == false"));
    app.Run("tap PackSelector.buttonStart");
    EXPECT_TRUE(app.Holds("ui.PlayerMode.visible == false"));
    // The index still names the old pack while the carousel moves; it reads 1 once the snap has
    // ended.
    EXPECT_TRUE(app.Holds("PackSelector.currentIndex == 0"));
    app.Run("wait-until PackSelector.scroller.isSnapping == false 1");
    EXPECT_TRUE(app.Holds("PackSelector.buttonStart.interactable == true"));
    EXPECT_TRUE(app.Holds("PackSelector.currentIndex == 1"));
    EXPECT_TRUE(app.Holds("PackSelector.currentPack.dataIndex == 1"));
    EXPECT_TRUE(app.Holds("PackSelector.backgroundImage.sprite == \"soundcard_bg_pack2\""));
    // The start button opens the snapped pack (pack 2 has no prefix).
    app.Run("tap PackSelector.buttonStart\nwait 0.5");
    EXPECT_TRUE(app.Holds("ui.PlayerMode.visible == true"));
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[0].videoName == \"video_01\""));
}

TEST(PackSelector, StartRightAfterStartUpOpensTheFirstPack) {
    HeadlessApp app;
    app.Run("tap PackSelector.buttonStart\nwait 0.5");
    EXPECT_TRUE(app.Holds("ui.PlayerMode.visible == true"));
    // The pack1_ prefix tells this deck apart from that of the second pack, whose first card is
    // plain video_01.
    EXPECT_TRUE(app.Holds("SoundCardDeck.list[0].videoName == \"pack1_video_01\""));
}

// The arrow is pasted into the tap command after "PackSelector.", so it must be the button's exact
// name there.
struct WrapCase {
    const char* arrow;
    int taps;
    int expectedPack;  // data index after the last snap
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WrapCase.
void PrintTo(const WrapCase& c, std::ostream* out) {
    *out << c.arrow << " x" << c.taps;
}

class PackSelectorWrap : public ::testing::TestWithParam<WrapCase> {};

TEST_P(PackSelectorWrap, ArrowsLoopAroundTheEnds) {
    const WrapCase& c = GetParam();
    HeadlessApp app;
    for (int i = 0; i < c.taps; ++i) {
        // Each tap waits for its snap to end, since a tap during a snap is ignored and the count
        // of moves would fall short.
        app.Run(std::string("tap PackSelector.") + c.arrow +
                "\nwait-until PackSelector.scroller.isSnapping == false 1");
    }
    EXPECT_EQ(app.Number("PackSelector.currentIndex"), c.expectedPack);
    EXPECT_EQ(app.Number("PackSelector.currentPack.dataIndex"), c.expectedPack);
    EXPECT_TRUE(app.Holds("PackSelector.backgroundImage.sprite == \"soundcard_bg_pack" +
                          std::to_string(c.expectedPack + 1) + "\""));
}

// Starting from pack 0, one step left gives 5, six steps right give 0 again, and seven steps left
// pass a full loop and end at 5.
INSTANTIATE_TEST_SUITE_P(Ends, PackSelectorWrap,
                         ::testing::Values(WrapCase{"buttonSlideLeft", 1, kPackCount - 1},
                                           WrapCase{"buttonSlideRight", kPackCount, 0},
                                           WrapCase{"buttonSlideLeft", kPackCount + 1,
                                                    kPackCount - 1}));

// If both later taps counted, right, left, right would also end at pack 1, so the final index
// alone proves little. The nearestCellIndex check between them shows that the left tap did not
// turn the carousel back.
TEST(PackSelector, ArrowPressedAgainWhileSnappingHasNoEffect) {
    HeadlessApp app;
    app.Run(R"(
        tap PackSelector.buttonSlideRight
        expect PackSelector.scroller.isSnapping == true
        tap PackSelector.buttonSlideLeft
        wait 0.15
        expect PackSelector.scroller.nearestCellIndex == 1
        tap PackSelector.buttonSlideRight
        wait-until PackSelector.scroller.isSnapping == false 1
        wait 0.3
        expect PackSelector.currentIndex == 1
        expect PackSelector.scroller.isScrolling == false
    )");
}

TEST(PackSelector, SwipeMovesToTheNeighbourAndTheStartButtonWaitsForTheSnap) {
    HeadlessApp app;
    {
        Finger finger(app, "Packs.pack[0]");
        finger.Move(-20, 0, 15);  // 300 px to the left, slowly
        EXPECT_TRUE(app.Holds("PackSelector.scroller.isScrolling == true"));
        EXPECT_TRUE(app.Holds("PackSelector.buttonStart.interactable == false"));
    }
    // The block above has just seen isScrolling true, so this wait cannot be met by the resting
    // state from before the swipe.
    app.Run("wait-until PackSelector.scroller.isScrolling == false 3");
    EXPECT_TRUE(app.Holds("PackSelector.currentIndex == 1"));
    EXPECT_TRUE(app.Holds("PackSelector.buttonStart.interactable == true"));
    EXPECT_TRUE(app.Holds("PackSelector.backgroundImage.sprite == \"soundcard_bg_pack2\""));
}

}  // namespace
}  // namespace sc::test
