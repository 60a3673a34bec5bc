// SPDX-License-Identifier: Apache-2.0
// Random gestures on the whole app, the way a child taps and drags, with a network that comes and
// goes: after every frame the app's invariants hold, and every run ends on the pack screen by a
// fixed way home. Short seeded runs run with the suite; the gesture lists of seeds that once
// failed are kept below as regression cases.
//
// The long run is one command:
//
//   SC_GESTURES=100000 build/soundcards_tests --gtest_filter='RandomGesturesLong.*'
//
// (SC_GESTURE_SEED sets the first seed, SC_GESTURES_PER_RUN the length of each run.) It keeps
// going after a failure and prints every failing seed with its gesture list.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>

#include "gestures/AppInvariants.h"
#include "gestures/GestureRun.h"
#include "support/HeadlessApp.h"

namespace sc::test {
namespace {

constexpr int kShortRunGestures = 40;
constexpr int kSeedsPerBlock = 10;
constexpr int kBlocks = 24;

class RandomGestures : public ::testing::TestWithParam<int> {};

TEST_P(RandomGestures, NoMomentLeavesTheAppStuckOrWrong) {
    for (int i = 0; i < kSeedsPerBlock; ++i) {
        const auto seed = static_cast<uint32_t>(GetParam() * kSeedsPerBlock + i);
        GestureRun run(seed);
        const std::string failure = run.RunRandom(kShortRunGestures);
        if (!failure.empty()) ADD_FAILURE() << failure;
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomGestures, ::testing::Range(0, kBlocks));

// The moments the runs (and people) found, each cut down to the gestures that show it, replayed on
// a plain run
// (a bucket that never fails, the first pack's clips in the data folder). Screen points: the start
// button (960, 120), the centred card (960, 645), its right neighbour (1489, 645), the arrows (120
// and 1800, 645), flip (360, 108), play and pause (1390, 108), sing (1600, 108), home (120, 980),
// the deck's option button (1800, 980).
struct Regression {
    const char* name;
    const char* gestures;
};

const Regression kRegressions[] = {
    // The docked card slid out of the dock and the current card changed under it.
    {"ArrowDuringTheDockMove",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -300 8 0\ntap 1800 645 1\nwait 60"},
    // The neighbour docked while the centred card stayed current; flip stayed off afterwards.
    {"SideCardPulledDown", "tap 960 120 1\nwait 40\ndrag 1489 645 0 -300 12 0\nwait 60"},
    // The first card turned, but showed the second card's front.
    {"FlipDuringASnap", "tap 960 120 1\nwait 40\ntap 1800 645 1\ntap 360 108 1\nwait 60"},
    // A second pull during the dock move lost the move's end: docked, but play never came.
    {"PullDuringTheDockMove",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -300 8 0\ndrag 960 500 0 -60 4 0\nwait 90"},
    // Home before the dock move ended left a card docked behind the pack screen.
    {"HomeDuringTheDockMove",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -300 8 0\ntap 120 980 1\nwait 60"},
    // A release answered to the pull of an earlier gesture: a side card that this gesture never
    // moved was put back to the row, resetting the deck under the docked card (flip came back).
    {"StaleReleaseOnASideCard",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -60 6 0\nwait 60\ntap 1800 645 1\nwait 40\n"
     "drag 960 645 0 -300 8 0\nwait 40\ndrag 431 645 0 -40 4 0\nwait 30"},
    // The back key during the score undocked; the score's end then made play and sing usable.
    {"BackDuringTheScore",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -300 8 0\nwait 40\ntap 1600 108 1\nwait 262\n"
     "back\nwait 330"},
    // A flip that ended during a slow pull gave flip back, and a flip tapped during the dock move
    // then turned the card after the docked state had come: the docked card changed sides, and
    // sing (or the word) belonged to the other side.
    {"FlipDuringTheDockMove",
     "tap 960 120 1\nwait 40\ntap 360 108 1\nwait 50\ntap 360 108 1\nwait 20\n"
     "drag 960 645 0 -300 30 0\ntap 360 108 1\nwait 60"},
    // A flip tapped while the row still coasted after a swipe that began beside the cards (so
    // flip stayed pressable) turned the current card's model while the cell last made current
    // already showed another card; the current card's own cell kept its old side.
    {"FlipWhileTheRowCoasts",
     "tap 980 123 1\nwait 9\ndrag 250 936 -345 -394 8 1\nwait 10\ntap 359 105 3\n"
     "wait 19\ndrag 1033 786 -774 24 3 5\nwait 6\ntap 360 108 4\n"
     "drag 852 611 674 14 6 7\ndrag 1017 534 1065 0 35 0"},
    // A card pushed up and released springs back past the dock line; an arrow tapped during the
    // spring starts a snap, and a pull then docked the card while the row was still moving.
    {"PullDuringASpringBackAndASnap",
     "tap 949 115 2\ndrag 913 549 548 581 17 1\ntap 113 642 1\ndrag 1023 665 -10 -310 28 0"},
    // The settings page opened from the deck did not close with the back key.
    {"SettingsFromTheDeck", "tap 960 120 1\nwait 40\ntap 1800 980 1\nwait 30\nback\nwait 30"},
    // A second finger tapped home while the first pulled a card: the tap was lost, or the pull
    // went on (and docked the card) on the hidden deck.
    {"HomeWithASecondFingerDuringAPull",
     "tap 960 120 1\nwait 40\npair 960 645 0 -260 24 120 980 8 2\nwait 60"},
    // A pull whose release was lost ate the next tap.
    {"ATapAfterALostRelease", "tap 960 120 1\nwait 40\npress 0 960 645 6\ntap 1800 645 1\nwait 60"},
    // A clip minimised a second in played to its end, and a sing-along left for another window
    // ran, scored and saved unseen.
    {"MinimisedDuringAClip",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -300 8 0\nwait 40\ntap 1390 108 1\nwait 60\n"
     "window minimise\nwait 300\nwindow restore\nwait 60"},
    {"LeftDuringASingAlong",
     "tap 960 120 1\nwait 40\ndrag 960 645 0 -300 8 0\nwait 40\ntap 1600 108 1\nwait 60\n"
     "window lose-focus\nwait 300\nwindow focus\nwait 400"},
};

class GestureRegressions : public ::testing::TestWithParam<Regression> {};

TEST_P(GestureRegressions, StaysSound) {
    GestureRun run(1, GestureRun::Network::Plain);
    const std::string failure = run.Replay(ParseGestures(GetParam().gestures));
    if (!failure.empty()) ADD_FAILURE() << failure;
}

INSTANTIATE_TEST_SUITE_P(Found, GestureRegressions, ::testing::ValuesIn(kRegressions),
                         [](const auto& info) { return std::string(info.param.name); });

long EnvNumber(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value && *value ? std::strtol(value, nullptr, 10) : fallback;
}

TEST(RandomGesturesLong, ManyGesturesFindNothing) {
    const long total = EnvNumber("SC_GESTURES", 0);
    if (total <= 0) GTEST_SKIP() << "set SC_GESTURES to the number of gestures to run";
    const long perRun = std::max(1L, EnvNumber("SC_GESTURES_PER_RUN", 500));
    auto seed = static_cast<uint32_t>(EnvNumber("SC_GESTURE_SEED", 1000000));
    const auto started = std::chrono::steady_clock::now();
    long gestures = 0, frames = 0, runs = 0;
    std::map<std::string, int> kinds;  // the first line of each failure, counted
    std::map<std::string, long> reached;
    while (gestures < total) {
        GestureRun run(seed);
        const std::string failure =
            run.RunRandom(static_cast<int>(std::min(perRun, total - gestures)));
        gestures += run.Performed();
        frames += run.FrameCount();
        ++runs;
        for (const auto& [name, count] : run.Invariants().Reached()) reached[name] += count;
        if (!failure.empty()) {
            std::cout << failure << std::endl;
            const std::string first = failure.substr(0, failure.find('\n'));
            ++kinds[first.substr(first.find(": ") + 2)];
            ADD_FAILURE() << first;
        }
        ++seed;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::cout << "random gestures: " << gestures << " gestures in " << runs << " runs, " << frames
              << " frames (" << frames / 60.0 << " s of app time) in " << seconds
              << " s; failures: " << (kinds.empty() ? "none" : "") << std::endl;
    for (const auto& [kind, count] : kinds) std::cout << "  " << count << " x " << kind << "\n";
    std::cout << "reached:";
    for (const auto& [name, count] : reached) std::cout << " " << name << " " << count << ";";
    std::cout << std::endl;
}

}  // namespace
}  // namespace sc::test
