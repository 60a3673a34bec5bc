// SPDX-License-Identifier: Apache-2.0
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <set>

#include "base/Log.h"
#include "core/AudioManager.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "features/catalogue/NamingRules.h"
#include "features/singalong/ScoreManager.h"
#include "features/singalong/SingAlongFakes.h"

namespace sc {
namespace {

using test::FakeAudioSource;
using test::FakeContext;

// A seed whose first draw is `score`, found with the same generator and distribution.
uint32_t SeedDrawing(int score) {
    // The generator type and the range must match those of ScoreManager, or the seed found would
    // draw another score there. A score outside kMinScore to kMaxScore matches no seed, and the
    // loop would not end.
    for (uint32_t seed = 1;; ++seed) {
        std::mt19937 rng(seed);
        if (std::uniform_int_distribution<int>(ScoreManager::kMinScore,
                                               ScoreManager::kMaxScore)(rng) == score) {
            return seed;
        }
    }
}

// A full-screen button behind the score overlay; the overlay has a full-screen shade that takes
// touches while its group blocks them, the burst, the star and the label.
class ScoreManagerTest : public ::testing::Test {
protected:
    // The button is created before the overlay and so lies beneath it; whether a tap gets through
    // depends on the overlay's group. The component's image, star and label are assigned before
    // any frame runs.
    ScoreManagerTest() : fake(rt) {
        Node& root = rt.CreateRoot("canvas");
        root.AddCanvas();
        Node& behind = root.CreateChild("behind");
        behind.StretchToParent();
        behind.AddImage();
        behind.AddButton().onClick = [this] { ++clicks; };

        overlay = &root.CreateChild("score");
        overlay->StretchToParent();
        CanvasGroup& group = overlay->AddCanvasGroup();
        group.interactable = false;
        group.blocksRaycasts = false;
        Node& shade = overlay->CreateChild("shade");
        shade.StretchToParent();
        shade.AddImage();
        Node& effect = overlay->CreateChild("effect");
        effect.AddImage();
        Node& bigStar = overlay->CreateChild("star");
        bigStar.AddImage();
        Node& label = overlay->CreateChild("label");
        label.AddText();

        manager = &overlay->AddComponent<ScoreManager>(fake.context);
        manager->effectImage = &effect;
        manager->scoreStar = &bigStar;
        manager->scoreLabel = &label;

        // The sound registry, with the win sound and a recording effects source.
        sounds = &rt.CreateRoot("sounds").AddComponent<AudioManager>(fake.context);
        // The registry is reached through the class and outlives a fixture, so each fixture puts
        // the win sound in again, even after a test has emptied it. An empty clip will do, since
        // the tests look at the name of the last effect and not at its sound.
        AudioManager::dictionaryAudios()[ScoreManager::kWinSound] = std::make_shared<AudioClip>();
        sounds->EffectsSource = std::make_shared<FakeAudioSource>();
        // One second lets the overlay's opening fade-out finish, so each test starts with it
        // hidden and letting touches pass.
        Seconds(1);
    }

    void Seconds(double s) {
        const double end = rt.Time() + s - 1e-6;
        while (rt.Time() < end) rt.RunFrame();
    }
    // Runs until `since` + `at` seconds.
    void At(double since, double at) { Seconds(since + at - rt.Time()); }
    // Taps the middle of the screen, which both full-screen nodes cover, and compares click counts
    // so that it can be used repeatedly. It also runs a frame, which is why the timeline tests use
    // At with absolute times: the extra frames do not add up to a drift.
    bool TapReachesBehind() {
        const int before = clicks;
        rt.Input().PointerDown({960, 540});
        rt.Input().PointerUp({960, 540});
        rt.RunFrame();
        return clicks > before;
    }
    CanvasGroup& Group() { return *manager->rootGroup; }
    Text& Label() { return *manager->scoreLabel->text; }
    // The hand-back counts its calls and notes the virtual time. The notSaved callback stays empty
    // unless a test sets it.
    ScoreManager::Request RequestFor(int pack, int card) {
        return {pack, card, [this] {
                    ++handBacks;
                    handBackTime = rt.Time();
                }};
    }

    // The runtime is declared ahead of fake because members are built in declaration order and
    // fake is built from rt.
    Runtime rt;
    FakeContext fake;
    Node* overlay = nullptr;
    ScoreManager* manager = nullptr;
    AudioManager* sounds = nullptr;
    int clicks = 0;
    int handBacks = 0;
    double handBackTime = 0;
};

TEST_F(ScoreManagerTest, SetUpFadesTheOverlayOut) {
    EXPECT_EQ(manager->rootGroup, overlay->canvasGroup.get());
    EXPECT_FLOAT_EQ(Group().alpha, 0);
    EXPECT_TRUE(TapReachesBehind());
}

TEST_F(ScoreManagerTest, KeepsTheBestScorePerCard) {
    // A stored value of nullopt means that the key is absent, which differs from a stored 0.
    struct Case {
        const char* what;
        std::optional<int> stored;
        int drawn;
        int expectStored;
        int expectWrites;
    };
    const Case cases[] = {
        {"no score yet: the first is stored", std::nullopt, 77, 77, 1},
        {"a better score replaces it", 80, 95, 95, 1},
        {"a lower score is shown, not stored", 95, 80, 95, 0},
        {"an equal score is not written", 90, 90, 90, 0},
    };
    const std::string key = ScoreKey(2, 3);
    for (const Case& c : cases) {
        fake.prefs.ints.clear();
        if (c.stored) fake.prefs.ints[key] = *c.stored;
        // The count is reset after the stored score is put in place, so it covers what
        // DoScoreEffect writes and nothing else. With 80 stored and 95 drawn it must come to 1;
        // with 95 stored and 80 drawn it must stay 0.
        fake.prefs.writes = 0;
        // Fixing the seed right before the effect makes its first draw the wanted score.
        manager->SetSeed(SeedDrawing(c.drawn));
        manager->DoScoreEffect(RequestFor(2, 3));
        EXPECT_EQ(manager->score, c.drawn) << c.what;
        EXPECT_EQ(Label().GetText(), std::to_string(c.drawn)) << c.what;
        // No frame has run since the call, so the score is drawn, labelled and stored at once and
        // does not wait for the animation.
        EXPECT_EQ(fake.prefs.GetInt(key, 0), c.expectStored) << c.what;
        EXPECT_EQ(fake.prefs.writes, c.expectWrites) << c.what;
        EXPECT_EQ(fake.prefs.ints.size(), 1u) << c.what << ": only this card's key";
        // Five seconds outlast the effect, which hands back at about 4.6 s, so the cases do not
        // overlap and the total at the end is one hand-back each.
        Seconds(5);
    }
    EXPECT_EQ(handBacks, 4);
}

TEST_F(ScoreManagerTest, RunsItsTimelineBlocksTouchesAndHandsBackAfterTheFadeOut) {
    // All times below count from here. Most checks sit about 0.05 s to either side of a step, so
    // that a frame's rounding cannot tip them over.
    const double t0 = rt.Time();
    manager->DoScoreEffect(RequestFor(0, 0));
    EXPECT_GE(manager->score, 70);
    EXPECT_LE(manager->score, 100);
    EXPECT_TRUE(Group().interactable);
    EXPECT_TRUE(Group().blocksRaycasts);
    // These are the starting values, set before the first frame: a transparent label, and a star
    // and burst at a tenth of their size.
    EXPECT_EQ(Label().color, (Color{1, 1, 1, 0}));
    EXPECT_EQ(manager->scoreStar->localScale, (Vec3{0.1f, 0.1f, 0}));
    EXPECT_EQ(manager->effectImage->localScale, (Vec3{0.1f, 0.1f, 0}));

    At(t0, 0.5);
    EXPECT_FALSE(TapReachesBehind());
    At(t0, 0.75);
    EXPECT_EQ(sounds->LastEffect(), "");
    EXPECT_FLOAT_EQ(manager->effectImage->localScale.x, 0.1f) << "the burst waits 0.8 s";
    At(t0, 0.85);
    EXPECT_EQ(sounds->LastEffect(), ScoreManager::kWinSound) << "the win sound at 0.8 s";
    At(t0, 1.05);
    EXPECT_FLOAT_EQ(Group().alpha, 1);
    EXPECT_FLOAT_EQ(Label().color.a, 0) << "the label waits for the star's bounce";
    // By now the star has reached full size, and the label's fade, which follows it, has just
    // begun.
    At(t0, 1.15);
    EXPECT_FLOAT_EQ(manager->scoreStar->localScale.x, 1);
    EXPECT_FLOAT_EQ(manager->scoreStar->localScale.z, 1);
    EXPECT_GT(Label().color.a, 0);
    At(t0, 1.7);
    EXPECT_FLOAT_EQ(Label().color.a, 1);
    At(t0, 2.1);
    EXPECT_FLOAT_EQ(manager->effectImage->localScale.y, 1);
    EXPECT_FALSE(TapReachesBehind());
    At(t0, 4.05);
    EXPECT_FLOAT_EQ(Group().alpha, 1) << "held until 4.1 s";
    // The fade runs from 4.1 to 4.6 s, so at 4.4 s alpha lies strictly between its ends while
    // touches are still blocked.
    At(t0, 4.4);
    EXPECT_GT(Group().alpha, 0);
    EXPECT_LT(Group().alpha, 1);
    EXPECT_FALSE(TapReachesBehind());
    EXPECT_EQ(handBacks, 0);

    At(t0, 4.75);
    EXPECT_EQ(handBacks, 1);
    // The callback notes its own time, so the hand-back is measured where it happens and not at
    // the later check; 0.05 s allows for frame steps.
    EXPECT_NEAR(handBackTime - t0, 4.6, 0.05);
    EXPECT_FLOAT_EQ(Group().alpha, 0);
    EXPECT_FALSE(Group().interactable);
    EXPECT_FALSE(Group().blocksRaycasts);
    EXPECT_TRUE(TapReachesBehind());
}

// A store that cannot write (the disk filled up during the sing-along) costs the saving only: the
// score shows through the whole effect, the failure is one log line, control goes back on time,
// touches reach the screen again, and the notice comes after the hand-back.
TEST_F(ScoreManagerTest, AStoreThatCannotWriteShowsTheScoreAndHandsBackOnTime) {
    for (const bool noSpace : {true, false}) {
        SCOPED_TRACE(noSpace ? "disk full" : "cannot write");
        fake.prefs.failure = PreferencesError("database or disk is full", noSpace);
        log::ClearHistory();
        // An optional keeps a notice that was not given apart from one that said false, which is
        // the expected answer in the second pass.
        std::optional<bool> noticeSaysFull;
        int handBacksAtNotice = -1;
        ScoreManager::Request request = RequestFor(1, 2);
        // The callback writes to locals of this pass, so the pass has to run beyond the end of the
        // effect; 4.75 s does.
        request.notSaved = [&](bool full) {
            noticeSaysFull = full;
            handBacksAtNotice = handBacks;
        };
        // The fixture's count carries over from the first pass to the second, so each pass
        // compares with its own start.
        const int before = handBacks;
        const double t0 = rt.Time();
        manager->DoScoreEffect(std::move(request));
        EXPECT_EQ(Label().GetText(), std::to_string(manager->score));
        At(t0, 2.0);
        EXPECT_FLOAT_EQ(Group().alpha, 1) << "the score shows";
        EXPECT_FALSE(TapReachesBehind());
        EXPECT_FALSE(noticeSaysFull.has_value());
        At(t0, 4.75);
        EXPECT_EQ(handBacks, before + 1);
        // An empty optional equals neither true nor false, so this also fails when no notice came.
        EXPECT_EQ(noticeSaysFull, noSpace);
        EXPECT_EQ(handBacksAtNotice, before + 1) << "the notice comes after the hand-back";
        EXPECT_FALSE(Group().blocksRaycasts);
        EXPECT_TRUE(TapReachesBehind());
        EXPECT_EQ(log::HistoryCount("not saved"), 1u);
        EXPECT_TRUE(fake.prefs.ints.empty());
    }
}

TEST_F(ScoreManagerTest, AWinSoundMissingFromTheRegistryIsLoggedAndTheEffectGoesOn) {
    // Emptied after the fixture has filled it and before the effect starts, so the lookup at 0.8 s
    // finds nothing.
    AudioManager::dictionaryAudios().clear();
    log::ClearHistory();
    manager->DoScoreEffect(RequestFor(0, 1));
    Seconds(5);
    EXPECT_TRUE(log::HistoryContains("sound_win2"));
    // The hand-back must still come, because the caller gets control back through it.
    EXPECT_EQ(handBacks, 1);
}

// Each launch builds its own score effect, seeded from the system: the first scores of eight
// launches are not all alike (by chance once in about 10^10).
TEST(ScoreManagerSeedTest, LaunchesDrawTheirOwnFirstScores) {
    std::set<int> firstScores;
    for (int launch = 0; launch < 8; ++launch) {
        // A new runtime, context and component each time, with no SetSeed call, leave the
        // component's own seeding to decide the draw.
        Runtime rt;
        FakeContext fake(rt);
        auto& manager = rt.CreateRoot("score").AddComponent<ScoreManager>(fake.context);
        rt.RunFrame();
        // Neither the images and label nor a hand-back are supplied here, so DoScoreEffect has to
        // draw its score without them.
        manager.DoScoreEffect(ScoreManager::Request{0, 0, nullptr});
        EXPECT_GE(manager.score, ScoreManager::kMinScore);
        EXPECT_LE(manager.score, ScoreManager::kMaxScore);
        firstScores.insert(manager.score);
    }
    // Two different scores among the eight are enough; a fixed seed would give the same one each
    // time and leave a single entry in the set.
    EXPECT_GT(firstScores.size(), 1u);
}

}  // namespace
}  // namespace sc
