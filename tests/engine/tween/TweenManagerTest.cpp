// SPDX-License-Identifier: Apache-2.0
// The tween engine's core: lifecycle, loops, callbacks, kill and complete, carried-over time,
// zero durations and destroyed targets. Transform tweens are in TransformTweenTest.cpp.

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Log.h"
#include "engine/scene/Parts.h"
#include "engine/tween/TweenManager.h"
#include "ports/Audio.h"

namespace sc {
namespace {

// Runs `seconds` in quarter-second updates (exact in binary, so pass ends land on an update).
void Play(TweenManager& tw, double seconds) {
    // The small margin keeps rounding in t from adding an update. 1.25 seconds give five updates,
    // and 0 gives none.
    for (double t = 0; t + 1e-9 < seconds; t += 0.25) tw.Update(0.25f);
}

// A float with a recorded history of callbacks: "s<value>" per pass end, "c" on completion.
struct Probe {
    float value = 0;
    std::vector<std::string> events;
    // The probe's address is the tween's target, so Kill(&p) and Complete(&p) find it. The
    // callbacks hold the same pointer, so a probe must stay where it is while its tween runs. A
    // test that sets another ease or callback on the returned handle replaces the one set here.
    TweenRef Tween(TweenManager& tw, float end, float duration) {
        return tw
            .Float(
                this, [this] { return value; }, [this](float v) { value = v; }, end, duration)
            .SetEase(Ease::Linear)
            .OnStepComplete(
                [this] { events.push_back("s" + std::to_string(static_cast<int>(value))); })
            .OnComplete([this] { events.push_back("c"); });
    }
};

enum class Op { Kill, Complete, CompleteAndKill };

// Returns how many tweens the operation affected.
int Apply(TweenManager& tw, Op op, const void* target) {
    switch (op) {
        case Op::Kill:
            return tw.Kill(target);
        case Op::Complete:
            return tw.Complete(target);
        case Op::CompleteAndKill:
            return tw.CompleteAndKill(target);
    }
    // Not reached for the three operations above; -1 can't equal an expected count, which is 0 or
    // 1.
    return -1;
}

TEST(TweenManagerTest, KillStopsInPlaceAndCompleteJumpsToTheEndWithoutCallbacks) {
    struct Case {
        const char* name;
        float delay;
        // A negative number loops without end.
        int loops;
        LoopType type;
        double playedBefore;
        float setBefore;  // written to the target just before the operation; < 0: nothing
        float valueAtOp;  // where kill leaves it
        float endValue;   // where complete leaves it
        int affected;
    };
    // Values follow from the time played. In "yoyo x2", 1.25 s is a quarter into the backward
    // pass, so the value is 0.75 and the last pass ends at 0. With three passes the value is the
    // same, but the last one runs forward and ends at 1.
    const Case cases[] = {
        {"just created", 0, 1, LoopType::Restart, 0, -1, 0, 1, 1},
        {"running", 0, 1, LoopType::Restart, 0.25, -1, 0.25f, 1, 1},
        // A delayed tween reads its start when completed, so it still ends at its end value.
        {"delayed", 1, 1, LoopType::Restart, 0.5, 0.4f, 0.4f, 1, 1},
        {"restart x3, 2nd pass", 0, 3, LoopType::Restart, 1.25, -1, 0.25f, 1, 1},
        {"yoyo x2, 2nd pass", 0, 2, LoopType::Yoyo, 1.25, -1, 0.75f, 0, 1},
        {"yoyo x3, 2nd pass", 0, 3, LoopType::Yoyo, 1.25, -1, 0.75f, 1, 1},
        // Endless: complete goes to the end of the pass under way.
        {"endless restart", 0, -1, LoopType::Restart, 2.25, -1, 0.25f, 1, 1},
        {"endless yoyo, backward pass", 0, -1, LoopType::Yoyo, 1.25, -1, 0.75f, 0, 1},
        {"endless yoyo, forward pass", 0, -1, LoopType::Yoyo, 2.25, -1, 0.25f, 1, 1},
        // A finished tween is gone: nothing to stop, the target keeps what was written since.
        {"finished", 0, 1, LoopType::Restart, 1.5, 0.3f, 0.3f, 0.3f, 0},
    };
    for (const Case& c : cases) {
        for (Op op : {Op::Kill, Op::Complete, Op::CompleteAndKill}) {
            SCOPED_TRACE(std::string(c.name) + " op " + std::to_string(static_cast<int>(op)));
            // The operation ends the tween, so each one gets a fresh manager and target.
            TweenManager tw;
            CanvasGroup group;
            group.alpha = 0;
            int callbacks = 0;
            tw.Fade(group, 1, 1)
                .SetEase(Ease::Linear)
                .SetDelay(c.delay)
                .SetLoops(c.loops, c.type)
                .OnStepComplete([&] { ++callbacks; })
                .OnComplete([&] { ++callbacks; });
            Play(tw, c.playedBefore);
            if (c.setBefore >= 0) group.alpha = c.setBefore;
            // Checks the setup first: a wrong value here would make the checks after the operation
            // meaningless, so the test stops.
            ASSERT_FLOAT_EQ(group.alpha, c.valueAtOp);
            // Passes that ended during the run-up were right to call back. From here on only calls
            // caused by the operation, or coming after it, are counted.
            callbacks = 0;

            EXPECT_EQ(Apply(tw, op, &group), c.affected);
            EXPECT_FLOAT_EQ(group.alpha, op == Op::Kill ? c.valueAtOp : c.endValue);
            // Complete also ends the tween, endless ones included, so in these cases it gives the
            // same result as CompleteAndKill.
            EXPECT_EQ(tw.ActiveCount(), 0u);
            const float after = group.alpha;
            // Longer than what is left of any finite case, at most 1.75 s for three passes stopped
            // at 1.25 s, so a tween that lived on would move the value or call back.
            Play(tw, 3);
            EXPECT_EQ(group.alpha, after);
            EXPECT_EQ(callbacks, 0);
        }
    }
}

TEST(TweenManagerTest, PassEndCallbacksRunInOrderWithTheValueAtEachPassEnd) {
    struct Case {
        int loops;
        LoopType type;
        // Finite cases run a second longer than their passes take, so an extra event would show.
        // Endless ones stop exactly on a pass end.
        double run;
        std::vector<std::string> events;
        bool stillActive;
    };
    const Case cases[] = {
        {1, LoopType::Restart, 2, {"s1", "c"}, false},
        {3, LoopType::Restart, 4, {"s1", "s1", "s1", "c"}, false},
        {2, LoopType::Yoyo, 3, {"s1", "s0", "c"}, false},
        {3, LoopType::Yoyo, 4, {"s1", "s0", "s1", "c"}, false},
        {-1, LoopType::Restart, 3, {"s1", "s1", "s1"}, true},
        {-1, LoopType::Yoyo, 4, {"s1", "s0", "s1", "s0"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.loops) + (c.type == LoopType::Yoyo ? " yoyo" : " restart"));
        TweenManager tw;
        Probe p;
        TweenRef ref = p.Tween(tw, 1, 1).SetLoops(c.loops, c.type);
        Play(tw, c.run);
        EXPECT_EQ(p.events, c.events);
        EXPECT_EQ(ref.IsActive(), c.stillActive);
    }
}

TEST(TweenManagerTest, LeftOverTimeCarriesAcrossDelayAndPassEnds) {
    struct Case {
        const char* name;
        float delay;
        int loops;
        LoopType type;
        // Lengths of the updates, one by one. They are exact in binary, so the remainders are
        // exact too.
        std::vector<float> updates;
        float value;
        size_t passEnds;
        // Counts the time over all passes but not the delay: 0.75 s with a delay of 0.5 s gives
        // 0.25.
        float elapsed;
    };
    // In the first two cases 0.875 + 0.25 = 1.125 s, so 0.125 s goes into the second pass: 0.125
    // when restarting, 1 - 0.125 = 0.875 on the way back. In the last, a single update ends two
    // passes and leaves half of the third.
    const Case cases[] = {
        {"restart", 0, 2, LoopType::Restart, {0.875f, 0.25f}, 0.125f, 1, 1.125f},
        {"yoyo", 0, 2, LoopType::Yoyo, {0.875f, 0.25f}, 0.875f, 1, 1.125f},
        {"delay", 0.5f, 1, LoopType::Restart, {0.75f}, 0.25f, 0, 0.25f},
        {"one frame over two pass ends", 0, 3, LoopType::Restart, {2.5f}, 0.5f, 2, 2.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TweenManager tw;
        Probe p;
        TweenRef ref = p.Tween(tw, 1, 1).SetDelay(c.delay).SetLoops(c.loops, c.type);
        for (float dt : c.updates) tw.Update(dt);
        EXPECT_FLOAT_EQ(p.value, c.value);
        // No case here runs to completion, so the events hold pass ends alone and their number can
        // be compared directly.
        EXPECT_EQ(p.events.size(), c.passEnds);
        EXPECT_FLOAT_EQ(ref.Elapsed(), c.elapsed);
    }
}

TEST(TweenManagerTest, StartValueIsReadWhenTheDelayEnds) {
    TweenManager tw;
    CanvasGroup group;
    group.alpha = 0;
    tw.Fade(group, 1, 1).SetEase(Ease::Linear).SetDelay(1);
    Play(tw, 0.5);
    group.alpha = 0.5f;
    // Half of this second uses up the delay and half plays the tween, from the 0.5 just written:
    // 0.5 + 0.5 * 0.5 = 0.75. A start read at creation would give 0.5.
    Play(tw, 1);
    EXPECT_FLOAT_EQ(group.alpha, 0.75f);
}

TEST(TweenManagerTest, ZeroDurationJumpsToTheEndAtItsFirstUpdate) {
    TweenManager tw;
    Probe p;
    p.Tween(tw, 5, 0);
    EXPECT_EQ(p.value, 0);  // nothing happens before the first update
    tw.Update(1 / 60.0f);
    EXPECT_EQ(p.value, 5);
    EXPECT_EQ(p.events, (std::vector<std::string>{"s5", "c"}));

    Probe delayed;
    delayed.Tween(tw, 5, 0).SetDelay(0.5f);
    tw.Update(0.25f);
    EXPECT_EQ(delayed.value, 0);
    // This update ends exactly with the delay, and the jump comes in it, not one update later.
    tw.Update(0.25f);
    EXPECT_EQ(delayed.value, 5);

    Probe looped;
    // All three passes end within a single update, each with its own callback, before the
    // completion.
    looped.Tween(tw, 5, 0).SetLoops(3);
    tw.Update(1 / 60.0f);
    EXPECT_EQ(looped.events, (std::vector<std::string>{"s5", "s5", "s5", "c"}));
}

TEST(TweenManagerTest, EndlessZeroDurationRunsOnePassPerUpdate) {
    TweenManager tw;
    Probe p;
    // A pass without length uses up no time, so an endless tween could never finish an update by
    // spending its time. It is held to one pass per update, and three updates give three events.
    TweenRef ref = p.Tween(tw, 1, 0).SetLoops(-1, LoopType::Yoyo);
    for (int i = 0; i < 3; ++i) tw.Update(1 / 60.0f);
    EXPECT_EQ(p.events, (std::vector<std::string>{"s1", "s0", "s1"}));
    EXPECT_TRUE(ref.IsActive());
    ref.Complete();  // the current pass is backward: ends at the start
    EXPECT_EQ(p.value, 0);
    EXPECT_FALSE(ref.IsActive());
}

TEST(TweenManagerTest, ATweenCanKillOrCompleteItselfFromItsPassEndCallback) {
    enum class How { ManagerKill, RefKill, ManagerComplete };
    for (How how : {How::ManagerKill, How::RefKill, How::ManagerComplete}) {
        SCOPED_TRACE(static_cast<int>(how));
        TweenManager tw;
        Probe p;
        TweenRef ref = p.Tween(tw, 1, 1).SetLoops(2, LoopType::Yoyo);
        // Replaces the callback set by Probe, so the event is a plain "s" without a value. The
        // probe's completion callback stays, and would add a "c" if it ran.
        ref.OnStepComplete([&] {
            p.events.push_back("s");
            if (how == How::ManagerKill) tw.Kill(&p);
            if (how == How::RefKill) ref.Kill();
            if (how == How::ManagerComplete) tw.Complete(&p);
        });
        Play(tw, 3);
        EXPECT_EQ(p.events, std::vector<std::string>{"s"});  // no second pass, no completion
        // Both kinds of kill leave the value at the end of the first pass, 1. Complete goes on to
        // the end of the last pass, which for two yoyo passes is the start, 0.
        EXPECT_EQ(p.value, how == How::ManagerComplete ? 0 : 1);
        EXPECT_EQ(tw.ActiveCount(), 0u);
    }
}

TEST(TweenManagerTest, ACallbackKillingALaterTweenStopsItBeforeItAdvances) {
    TweenManager tw;
    Probe first, second;
    // The first tween was created first and ends in the very update that would also advance the
    // second.
    first.Tween(tw, 1, 0.25f).OnComplete([&] { tw.Kill(&second); });
    second.Tween(tw, 1, 1);
    tw.Update(0.25f);
    // Had the second tween still been advanced in this update, its value would be above 0.
    EXPECT_EQ(second.value, 0);
    EXPECT_EQ(tw.ActiveCount(), 0u);
}

TEST(TweenManagerTest, TweensCreatedInACallbackStartOnTheNextUpdate) {
    TweenManager tw;
    Probe first, second;
    first.Tween(tw, 1, 0.25f).OnComplete([&] { second.Tween(tw, 1, 1); });
    tw.Update(0.25f);
    EXPECT_EQ(first.value, 1);
    // The new tween gets nothing of the update that created it, but it already counts as active.
    EXPECT_EQ(second.value, 0);
    EXPECT_EQ(tw.ActiveCount(), 1u);
    tw.Update(0.25f);
    EXPECT_FLOAT_EQ(second.value, 0.25f);
}

TEST(TweenManagerTest, TweensOfADestroyedTargetAreDroppedWithoutCallbacks) {
    TweenManager tw;
    int callbacks = 0;
    auto group = std::make_unique<CanvasGroup>();
    // Kept only as a key to look up tweens once the group is gone; it is not read through.
    const void* address = group.get();
    tw.Fade(*group, 0, 1).OnComplete([&] { ++callbacks; });
    auto image = std::make_unique<Image>();
    // The target dies inside its own pass-end callback: the tween must not write to it afterwards.
    tw.Fade(*image, 0, 0.25f).SetLoops(3).OnStepComplete([&] {
        ++callbacks;
        image.reset();
    });
    // An owner of its own kind for the plain Float tween. It is passed as the last argument as
    // well as the target, which ties the tween to its lifetime.
    struct Owner : Lifetime {
        float value = 0;
    };
    auto owner = std::make_unique<Owner>();
    Owner* raw = owner.get();
    tw.Float(
        raw, [raw] { return raw->value; }, [raw](float v) { raw->value = v; }, 1, 1, raw);

    // Ends the image's first pass of three; its callback destroys the image while the tween is
    // still being updated.
    tw.Update(0.25f);
    EXPECT_EQ(callbacks, 1);
    EXPECT_EQ(image, nullptr);
    group.reset();
    owner.reset();
    // No update runs between the two resets and this check, so the tweens are already out of the
    // count.
    EXPECT_EQ(tw.ActiveCount(), 0u);
    EXPECT_EQ(tw.Complete(address), 0);
    // Long enough for the group's one-second fade to have completed. The count stays at the
    // image's single call.
    Play(tw, 2);
    EXPECT_EQ(callbacks, 1);
}

TEST(TweenManagerTest, OperationsOnOneTargetLeaveOtherTargetsAlone) {
    TweenManager tw;
    Image image;
    Text text;
    tw.Fade(image, 0, 1).SetEase(Ease::Linear);
    tw.Fade(text, 0, 1).SetEase(Ease::Linear);
    tw.Update(0.25f);
    EXPECT_EQ(tw.CompleteAndKill(&image), 1);
    EXPECT_EQ(image.color.a, 0);
    // The text's fade goes on as if nothing had happened: two quarters bring its alpha from 1 to
    // 0.5.
    tw.Update(0.25f);
    EXPECT_FLOAT_EQ(text.color.a, 0.5f);
    EXPECT_EQ(tw.ActiveCount(), 1u);
}

// An audio source that plays nothing. Only the volume is kept, as the volume tween needs to read
// and write it.
class FakeSource : public IAudioSource {
public:
    void SetClip(std::shared_ptr<const AudioClip>) override {}
    std::shared_ptr<const AudioClip> Clip() const override { return nullptr; }
    void SetLoop(bool) override {}
    bool Loop() const override { return false; }
    void Play() override {}
    void Pause() override {}
    void UnPause() override {}
    void Stop() override {}
    bool IsPlaying() const override { return false; }
    void SetVolume(float v) override { volume = v; }
    float Volume() const override { return volume; }
    double Time() const override { return 0; }
    void GetSpectrumData(std::span<float>, int) const override {}
    float volume = 1;
};

TEST(TweenManagerTest, PartTweensAnimateTheirOwnProperty) {
    TweenManager tw;
    Image tinted, faded;
    Text label, fadedLabel;
    CanvasGroup group;
    FakeSource source;
    // Three different channel values show that a fade changes alpha alone and leaves the colour as
    // it was.
    faded.color = {0.2f, 0.4f, 0.6f, 1};
    tw.Color(tinted, sc::Color{0, 0, 0, 0}, 1).SetEase(Ease::Linear);
    tw.Fade(faded, 0, 1).SetEase(Ease::Linear);
    tw.Color(label, sc::Color{1, 0, 0, 0}, 1).SetEase(Ease::Linear);
    tw.Fade(fadedLabel, 0, 1).SetEase(Ease::Linear);
    tw.Fade(group, 0, 1).SetEase(Ease::Linear);
    tw.Volume(source, 0, 1).SetEase(Ease::Linear);
    tw.Update(0.5f);
    // Parts start out opaque white, so halfway to all zeros is 0.5 in every channel. The label's
    // red goes from 1 to 1 and stays.
    EXPECT_EQ(tinted.color, (sc::Color{0.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(faded.color, (sc::Color{0.2f, 0.4f, 0.6f, 0.5f}));
    EXPECT_EQ(label.color, (sc::Color{1, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(fadedLabel.color, (sc::Color{1, 1, 1, 0.5f}));
    EXPECT_EQ(group.alpha, 0.5f);
    EXPECT_EQ(source.volume, 0.5f);
}

TEST(TweenManagerTest, UnnamedEasingIsTheDefault) {
    TweenManager tw;
    Probe named, unnamed;
    named.Tween(tw, 1, 1).SetEase(Ease::InQuad);
    // Built directly, as Probe::Tween would set linear easing and hide the default.
    tw.Float(
        &unnamed, [&] { return unnamed.value; }, [&](float v) { unnamed.value = v; }, 1, 1);
    tw.Update(0.5f);
    // InQuad squares the progress: 0.5 * 0.5 = 0.25.
    EXPECT_FLOAT_EQ(named.value, 0.25f);
    EXPECT_FLOAT_EQ(unnamed.value, Evaluate(kDefaultEase, 0.5f));
}

TEST(TweenManagerTest, AThrowingCallbackIsLoggedAndEndsOnlyItsTween) {
    // The log history outlives a single test, so older entries are cleared before looking for this
    // one.
    log::ClearHistory();
    TweenManager tw;
    Probe failing, other;
    failing.Tween(tw, 1, 0.25f).SetLoops(3).OnStepComplete([] {
        throw std::runtime_error("boom");
    });
    other.Tween(tw, 1, 1);
    tw.Update(0.25f);
    EXPECT_TRUE(log::HistoryContains("Tween: boom"));
    // The exception does not stop the update: the tween created after the failing one still
    // advances by its quarter second.
    EXPECT_FLOAT_EQ(other.value, 0.25f);
    // The failing tween had two passes left, yet only the other one remains.
    EXPECT_EQ(tw.ActiveCount(), 1u);
}

TEST(TweenManagerTest, HandlesOfEndedOrEmptyTweensIgnoreCalls) {
    TweenManager tw;
    Probe p;
    TweenRef ref = p.Tween(tw, 1, 0.5f);
    Play(tw, 1);
    EXPECT_FALSE(ref.IsActive());
    // The clock stops at the tween's end: 0.5, though a whole second was played.
    EXPECT_FLOAT_EQ(ref.Elapsed(), 0.5f);
    // Neither the start nor the end value, so a write through the old handle would show.
    p.value = 3;
    ref.Complete();
    ref.Kill();
    EXPECT_EQ(p.value, 3);

    // A handle without a tween still takes a whole chain of calls, each of them doing nothing.
    TweenRef empty;
    empty.SetEase(Ease::Flash).SetLoops(2).Kill();
    EXPECT_FALSE(empty.IsActive());
}

}  // namespace
}  // namespace sc
