// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/singalong/MicInput.h"
#include "features/singalong/SingAlongFakes.h"
#include "features/singalong/Star.h"
#include "features/singalong/StarContainer.h"

namespace sc {
namespace {

using test::FakeAudioSystem;
using test::FakeMicrophone;

// Steps a Runtime frame by frame and checks the colours and scales that Star and StarContainer
// have reached at known moments. The star tests wait for the frame in which a twinkle begins,
// advance a set time from there and compare with the expected peak or resting look. Those moments
// assume frames of 1/60 s. Sing mode adds a flash of the light to the twinkle, and leaving it also
// ends the fake microphone, whose log the tests read.
constexpr Color kStarStart{1, 1, 1, 1};
constexpr Color kLightOff{1, 1, 1, 0};

// Compares channel by channel with a small tolerance, since an eased colour need not land on the
// exact float.
void ExpectColorNear(Color a, Color b, const char* what) {
    EXPECT_NEAR(a.r, b.r, 1e-4) << what;
    EXPECT_NEAR(a.g, b.g, 1e-4) << what;
    EXPECT_NEAR(a.b, b.b, 1e-4) << what;
    EXPECT_NEAR(a.a, b.a, 1e-4) << what;
}

float Saturation(Color c) {
    float h = 0, s = 0, v = 0;
    ColorToHSV(c, h, s, v);
    return s;
}

float Hue(Color c) {
    float h = 0, s = 0, v = 0;
    ColorToHSV(c, h, s, v);
    return h;
}

// One star with its light behind it, and a microphone input on its own node.
class StarTest : public ::testing::Test {
protected:
    StarTest() {
        Node& root = rt.CreateRoot("stars");
        Node& light = root.CreateChild("light");
        light.AddImage().color = {0.2f, 0.3f, 0.4f, 1};  // the scene's look; set-up clears it
        Node& starNode = root.CreateChild("star");
        starNode.AddImage().color = kStarStart;
        star = &starNode.AddComponent<Star>();
        star->lightingImage = &light;
        // Fixed before the first frame, so the star's random choices repeat from run to run.
        star->SetSeed(7);
        mic = &root.CreateChild("mic").AddComponent<MicInput>(&microphone, audio);
        // One frame lets the components set themselves up, so each test starts with the image
        // found and the light cleared.
        rt.RunFrame();
    }
    Image& Light() { return *star->lightingImage->image; }
    Image& StarImage() { return *star->image; }
    void Seconds(double s) {
        // The small margin absorbs rounding in the summed frame times: half a second is 30 frames,
        // and a sum just below 0.5 would otherwise cost a 31st.
        const double end = rt.Time() + s - 1e-6;
        while (rt.Time() < end) rt.RunFrame();
    }
    // Runs frames until the star's colour leaves `from` (a twinkle began); fails after 2.5 s.
    double UntilTwinkle() {
        // The reference is the colour at the time of the call, so the star must be at rest; during
        // a twinkle the next tween step would already count as a beginning.
        const Color from = StarImage().color;
        const double start = rt.Time();
        while (StarImage().color == from && rt.Time() - start < 2.5) rt.RunFrame();
        // A timeout marks the test as failed but still returns the time, and the caller carries
        // on.
        EXPECT_NE(StarImage().color, from) << "no twinkle within 2.5 s";
        return rt.Time();
    }

    Runtime rt;
    FakeMicrophone microphone;
    FakeAudioSystem audio;
    Star* star = nullptr;
    MicInput* mic = nullptr;
};

TEST_F(StarTest, SetUpFindsTheImageAndClearsTheLight) {
    EXPECT_EQ(star->image, star->GetNode().image.get());
    EXPECT_EQ(Light().color, kLightOff);
    EXPECT_FALSE(star->isSing);
}

TEST_F(StarTest, NormalTwinkleTintsTheStarForASecondAndEasesBackWithoutTheLight) {
    const double began = UntilTwinkle();
    EXPECT_LE(began, 2.1) << "the first twinkle comes within one period";
    // UntilTwinkle returns with one frame of the twinkle already run, so 59 more reach the peak at
    // one second.
    Seconds(1.0 - 1.0 / 60);
    const Color tint = StarImage().color;
    // With value 1, a saturation of 0.8 means the strongest channel is 1 and the weakest 0.2.
    EXPECT_NEAR(Saturation(tint), 0.8f, 1e-3);
    EXPECT_NEAR(std::max({tint.r, tint.g, tint.b}), 1.0f, 1e-4) << "value 1";
    EXPECT_FLOAT_EQ(tint.a, 1);
    // Now 1.5 s into the twinkle, when the way back must be complete.
    Seconds(0.5);
    ExpectColorNear(StarImage().color, kStarStart, "back to the colour before the twinkle");
    EXPECT_EQ(Light().color, kLightOff);
    EXPECT_EQ(star->lightingImage->localScale, (Vec3{1, 1, 1}));

    // Twinkles repeat every 2 seconds.
    Seconds(0.1);
    // At 1.6 s the star is at rest again, as UntilTwinkle needs. The tolerance is one and a half
    // frames, because a start can only be seen on a frame boundary.
    EXPECT_NEAR(UntilTwinkle() - began, 2.0, 1.5 / 60);
}

TEST_F(StarTest, SingStarDuringATwinkleFlashesTheLightFromTheNextOne) {
    const double began = UntilTwinkle();
    // Called one frame into a twinkle, to show that the mode is taken up when a twinkle starts and
    // not while it runs.
    star->SingStar(*mic);
    EXPECT_TRUE(star->isSing);
    EXPECT_EQ(star->micInput, mic);
    Seconds(1.4);
    EXPECT_EQ(Light().color, kLightOff) << "the running twinkle stays a normal one";
    Seconds(0.2);

    // An assertion, because the peak checks below are timed from this start and mean nothing if it
    // is wrong.
    ASSERT_NEAR(UntilTwinkle() - began, 2.0, 1.5 / 60);
    Seconds(1.0 - 1.0 / 60);
    const Color tint = StarImage().color;
    const Color light = Light().color;
    EXPECT_NEAR(Hue(light), Hue(tint), 1e-3) << "the light has the star's hue";
    // Paler than the star, whose tint has saturation 0.8, though the hue is shared.
    EXPECT_NEAR(Saturation(light), 0.6f, 1e-3);
    EXPECT_FLOAT_EQ(light.a, 1);
    EXPECT_NEAR(star->lightingImage->localScale.x, 1.2f, 1e-4);
    EXPECT_NEAR(star->lightingImage->localScale.z, 1.2f, 1e-4);
    Seconds(0.5);
    ExpectColorNear(Light().color, kLightOff, "the light eases back");
    EXPECT_NEAR(star->lightingImage->localScale.y, 1.0f, 1e-4);
}

TEST_F(StarTest, NormalStarLeavesSingModeStopsTheMicrophoneAndClearsTheLightMidFlash) {
    // Never in sing mode: nothing to stop.
    star->NormalStar();
    // Leaving a mode that was never entered must not reach the microphone.
    EXPECT_TRUE(microphone.ends.empty());
    EXPECT_EQ(Light().color, kLightOff);

    star->SingStar(*mic);
    UntilTwinkle();
    // Halfway up to the peak, so both the light and the scale are still changing when the mode is
    // left.
    Seconds(0.5);
    ASSERT_GT(Light().color.a, 0) << "flashing";
    const float pulse = star->lightingImage->localScale.x;
    ASSERT_GT(pulse, 1.0f);

    star->NormalStar();
    EXPECT_FALSE(star->isSing);
    EXPECT_EQ(microphone.ends, std::vector<std::string>{"Built-in microphone"});
    EXPECT_EQ(Light().color, kLightOff);
    Seconds(0.4);
    EXPECT_EQ(Light().color, kLightOff) << "the flash's return tween is gone too";
    // About 0.9 s into the twinkle the scale is still climbing to its peak at one second, so it
    // must exceed the value taken at 0.5 s.
    EXPECT_GT(star->lightingImage->localScale.x, pulse) << "the scale pulse runs on";
    // This brings the total to 1.6 s, past the end of the pulse at 1.5 s.
    Seconds(0.7);
    EXPECT_NEAR(star->lightingImage->localScale.x, 1.0f, 1e-4);
}

TEST(StarContainerTest, SingModeBlocksTouchesAndDimsTheBackground) {
    Runtime rt;
    Node& root = rt.CreateRoot("starLayer");
    Node& background = root.CreateChild("background");
    background.AddImage().color = {0, 0, 0, 0};
    auto& container = root.AddComponent<StarContainer>();
    container.background = &background;
    rt.RunFrame();
    ASSERT_NE(root.canvas, nullptr);
    EXPECT_EQ(root.canvas->sortingOrder, 21);
    ASSERT_EQ(container.rootCanvas, root.canvasGroup.get());

    container.RunSingMode();
    EXPECT_TRUE(container.rootCanvas->blocksRaycasts);
    // Fifteen frames are a quarter of a second, about half of the fade, so the alpha must lie
    // strictly between its two ends.
    for (int i = 0; i < 15; ++i) rt.RunFrame();
    const float halfWay = background.image->color.a;
    EXPECT_GT(halfWay, 0);
    EXPECT_LT(halfWay, 0.85f);

    // Stopping part way kills the fade-in where it is and fades out from there.
    container.StopSingMode();
    EXPECT_FALSE(container.rootCanvas->blocksRaycasts);
    rt.RunFrame();
    // Equality is allowed, as the first frame of the fade-out may not have moved the alpha yet.
    EXPECT_LE(background.image->color.a, halfWay);
    for (int i = 0; i < 30; ++i) rt.RunFrame();
    EXPECT_FLOAT_EQ(background.image->color.a, 0);

    container.RunSingMode();
    // Thirty frames cover half a second and one more gives slack; this second run also shows that
    // a stopped container can start again.
    for (int i = 0; i < 31; ++i) rt.RunFrame();
    EXPECT_FLOAT_EQ(background.image->color.a, 0.85f);
}

// Without a fixed seed each star, in each launch, keeps its own time: four fresh stars do not all
// twinkle first in the same frame (120 frames to choose from).
TEST(StarSeedTest, FreshStarsTwinkleOnTheirOwn) {
    Runtime rt;
    Node& root = rt.CreateRoot("stars");
    std::vector<Star*> stars;
    for (int i = 0; i < 4; ++i) {
        Node& node = root.CreateChild("star" + std::to_string(i));
        node.AddImage().color = kStarStart;
        // Neither a seed nor a light is given: a star that never sings has to manage without
        // `lightingImage`.
        stars.push_back(&node.AddComponent<Star>());
    }
    rt.RunFrame();
    std::set<uint64_t> firstFrames;
    // Only a star's first change is recorded. Without this flag the later frames of a single
    // twinkle would also enter the set and the check on its size would prove nothing.
    std::vector<bool> twinkled(stars.size(), false);
    while (rt.Time() < 2.1) {
        rt.RunFrame();
        for (size_t i = 0; i < stars.size(); ++i) {
            if (twinkled[i] || stars[i]->image->color == kStarStart) continue;
            twinkled[i] = true;
            firstFrames.insert(rt.GetClock().FrameCount());
        }
    }
    EXPECT_EQ(std::count(twinkled.begin(), twinkled.end(), true), 4);
    // Equal frames collapse in the set, so a size of 1 means all four began together. With even,
    // independent draws from 120 frames that happens once in 120 * 120 * 120 = 1,728,000 runs.
    EXPECT_GT(firstFrames.size(), 1u);
}

}  // namespace
}  // namespace sc
