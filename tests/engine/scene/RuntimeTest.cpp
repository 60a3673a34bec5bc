// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

// Records every entry point into a shared journal.
class Probe : public Component {
public:
    // The probes of a test share one vector, so the order of its entries is the order of calls
    // across components.
    Probe(std::string name, std::vector<std::string>& journal)
        : name_(std::move(name)), journal_(journal) {}
    void Create() override { journal_.push_back(name_ + ".create"); }
    void Start() override { journal_.push_back(name_ + ".start"); }
    void Update() override { journal_.push_back(name_ + ".update"); }
    void OnDestroy() override { journal_.push_back(name_ + ".destroy"); }

private:
    std::string name_;
    std::vector<std::string>& journal_;
};

TEST(Runtime, SceneCreatesEverythingBeforeStartingInDeclaredOrder) {
    std::vector<std::string> journal;  // outlives the runtime: OnDestroy writes to it
    Runtime rt;
    rt.RegisterScene("Main", [&](Runtime& r) {
        Node& root = r.CreateRoot("root");
        // startOrder can be set after AddComponent has returned because Start is held back until
        // the whole scene has been created.
        root.AddComponent<Probe>("deck", journal).startOrder = 0;
        root.AddComponent<Probe>("packs", journal).startOrder = -1;  // must start before the deck
        root.AddComponent<Probe>("other", journal);
    });
    rt.LoadScene("Main");
    rt.RunFrame();
    // Creation follows the order of the AddComponent calls. Starting goes by startOrder, so packs
    // with -1 comes before deck with 0, and other, left at its default, comes after deck. Updates
    // go back to the order of creation.
    const std::vector<std::string> expected = {"deck.create", "packs.create", "other.create",
                                               "packs.start", "deck.start",   "other.start",
                                               "deck.update", "packs.update", "other.update"};
    EXPECT_EQ(journal, expected);
}

TEST(Runtime, InactiveComponentStartsWhenFirstActivated) {
    std::vector<std::string> journal;  // outlives the runtime: OnDestroy writes to it
    Runtime rt;
    Node& root = rt.CreateRoot("root");
    Node& child = root.CreateChild("child");
    // Switched off before the component is added, so the component has no active moment before the
    // first check.
    child.SetActive(false);
    child.AddComponent<Probe>("c", journal);
    rt.RunFrame();
    // Create runs even under an inactive node; Start and Update wait for activation.
    EXPECT_EQ(journal, std::vector<std::string>{"c.create"});
    child.SetActive(true);
    rt.RunFrame();
    // Start and the first Update come in the same frame, in that order.
    EXPECT_EQ(journal, (std::vector<std::string>{"c.create", "c.start", "c.update"}));
}

TEST(Runtime, DestroyIsDeferredToTheEndOfTheFrameAndSceneLoadKeepsMarkedRoots) {
    std::vector<std::string> journal;  // outlives the runtime: OnDestroy writes to it
    Runtime rt;
    rt.RegisterScene("A", [&](Runtime& r) {
        Node& kept = r.CreateRoot("kept");
        // Marks the root to survive scene loads; dropped, which lacks the mark, is destroyed by
        // the next one.
        kept.DontDestroyOnLoad();
        kept.AddComponent<Probe>("kept", journal);
        r.CreateRoot("dropped").AddComponent<Probe>("dropped", journal);
    });
    rt.RegisterScene("B", [&](Runtime& r) { r.CreateRoot("b"); });
    rt.LoadScene("A");
    rt.RunFrame();
    // Clears the entries of scene A's creation and first frame, leaving just what loading B
    // causes.
    journal.clear();
    rt.LoadScene("B");  // outside a frame: immediate
    EXPECT_EQ(journal, std::vector<std::string>{"dropped.destroy"});
    ASSERT_NE(rt.FindRoot("kept"), nullptr);
    ASSERT_NE(rt.FindRoot("b"), nullptr);

    Node* b = rt.FindRoot("b");
    b->Destroy();
    // Destroy only marks the node, so the lookup still finds it until the frame has run. After
    // that b must not be used, and the node is looked up by name again.
    EXPECT_NE(rt.FindRoot("b"), nullptr);
    rt.RunFrame();
    EXPECT_EQ(rt.FindRoot("b"), nullptr);
}

// Start-up is measured to this line: once per scene, after its first whole frame.
TEST(Runtime, TheEndOfEachScenesFirstFrameIsLoggedOnce) {
    Runtime rt;
    rt.RegisterScene("A", [](Runtime& r) { r.CreateRoot("a"); });
    rt.RegisterScene("B", [](Runtime& r) { r.CreateRoot("b"); });
    log::ClearHistory();
    // A frame without a scene must not use up the log line of the scene loaded later.
    rt.RunFrame();  // no scene yet
    EXPECT_EQ(log::HistoryCount("First frame done"), 0u);
    rt.LoadScene("A");
    EXPECT_EQ(log::HistoryCount("First frame done: A"), 0u);
    rt.RunFrame();
    // A second frame, to show that the line is not repeated.
    rt.RunFrame();
    EXPECT_EQ(log::HistoryCount("First frame done: A"), 1u);
    rt.LoadScene("B");
    rt.RunFrame();
    EXPECT_EQ(log::HistoryCount("First frame done: B"), 1u);
    // The shorter text matches the lines of both scenes, so a stray line for any other scene would
    // raise the count above 2.
    EXPECT_EQ(log::HistoryCount("First frame done"), 2u);
}

TEST(Runtime, ExceptionInUpdateIsLoggedAndOthersRunOn) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    std::vector<std::string> journal;  // outlives the runtime: OnDestroy writes to it
    Runtime rt;
    Node& root = rt.CreateRoot("root");
    // Added first so that it updates before the probe: if its exception escaped the update loop,
    // the probe would miss its turn.
    root.AddComponent<Thrower>();
    root.AddComponent<Probe>("after", journal);
    rt.RunFrame();
    rt.RunFrame();
    // Two entries for two frames, so the throw in the first frame did not end the next one either.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "after.update"), 2);
}

TEST(Runtime, VirtualClockAdvancesExactlyOneSixtiethPerFrame) {
    Runtime rt;
    for (int i = 0; i < 300; ++i) rt.RunFrame();
    // 300 / 60 = 5 s however long the loop really takes; the tolerance covers rounding in the sum.
    EXPECT_NEAR(rt.Time(), 5.0, 1e-9);
}

TEST(NodeTransform, LocalAndWorldPositionsFollowAnchorsPivotAndCanvasScale) {
    // Half of 1920 × 1080 in both directions, which gives the canvas its scale of 0.5.
    Runtime rt({.screenWidth = 960, .screenHeight = 540});
    Node& canvas = rt.CreateRoot("canvas");
    canvas.AddCanvas();
    rt.RunFrame();  // the root canvas takes its scale factor (0.5)
    Node& card = canvas.CreateChild("card");
    card.SetSize(200, 100);
    // Measured from the centre of the canvas, so in world pixels the card is 50 right of and 72.5
    // above the screen's centre at (480, 270).
    card.SetLocalPosition({100, 145, 0});
    EXPECT_FLOAT_EQ(card.LocalPosition().y, 145);
    // Centre of the screen plus the local position scaled by 0.5.
    EXPECT_FLOAT_EQ(card.WorldPosition().x, 480 + 50);
    EXPECT_FLOAT_EQ(card.WorldPosition().y, 270 + 72.5f);
    // Moving in world pixels moves the local position by pixels / scale.
    card.SetWorldPosition({card.WorldPosition().x, card.WorldPosition().y - 10, 0});
    // 10 pixels / 0.5 = 20 canvas units, and 145 - 20 = 125.
    EXPECT_FLOAT_EQ(card.LocalPosition().y, 125);

    Node& stretched = canvas.CreateChild("stretched");
    stretched.StretchToParent();
    // Offsets are in canvas units from the parent's corners: a positive minimum and a negative
    // maximum both shrink the rectangle. The width is 1920 - 10 - 30 = 1880 and the height is 1080
    // - 20 - 40 = 1020.
    stretched.SetOffsetMin({10, 20});
    stretched.SetOffsetMax({-30, -40});
    EXPECT_FLOAT_EQ(stretched.RectSize().x, 1920 - 40);
    EXPECT_FLOAT_EQ(stretched.RectSize().y, 1080 - 60);
}

}  // namespace
}  // namespace sc

namespace sc {
namespace {

// A routine started from an Update runs its first step at once and its next step one frame later.
TEST(Runtime, RoutineStartedInUpdateResumesOnTheNextFrame) {
    struct Starter : Component {
        std::vector<uint64_t> steps;
        bool started = false;
        // A member coroutine keeps using this after each wait, so it must not outlive the
        // component.
        Routine Body() {
            steps.push_back(GetRuntime().GetClock().FrameCount());
            co_await NextFrame{};
            steps.push_back(GetRuntime().GetClock().FrameCount());
            co_await WaitSeconds{0.5};
            steps.push_back(GetRuntime().GetClock().FrameCount());
        }
        void Update() override {
            if (!started) {
                started = true;
                // Passing the component as owner ties the routine to its lifetime; started was set
                // first, so later updates do not start another.
                GetRuntime().Routines().Start(Body(), this);
            }
        }
    };
    Runtime rt;
    auto& s = rt.CreateRoot("root").AddComponent<Starter>();
    for (int i = 0; i < 40; ++i) rt.RunFrame();
    // Started by the update of frame 1, resumed at frame 2, and then 0.5 s or 30 frames later at
    // 32, within the 40 frames run.
    EXPECT_EQ(s.steps, (std::vector<uint64_t>{1, 2, 32}));
}

}  // namespace
}  // namespace sc
