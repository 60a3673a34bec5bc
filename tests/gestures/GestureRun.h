// SPDX-License-Identifier: Apache-2.0
#pragma once
// GestureRun: the whole app on the headless host, driven by seeded random gestures the way a child
// uses it: taps on whatever shows, pulls and swipes of random length and speed, flings, the back
// key, a second finger's tap during a pull, presses whose release is lost, leaving the app and
// coming back, a grown-up's hold on the parental gate, in bursts that land during animations,
// snaps, dock moves, flips, downloads and dialogs. The
// bucket is a loopback server that fails or stalls some downloads, and the data folder may start
// with a damaged clip; the seed decides all of it. After every frame the app's invariants are
// checked (AppInvariants), and a run ends with a fixed way home that must reach the pack screen.
//
// A failure is reported with the seed and the gesture list that led to it; the list replays as a
// regression case (Replay).

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "gestures/Gesture.h"

namespace sc {
class HttpFaultServer;
class Node;
}  // namespace sc

namespace sc::test {

class AppInvariants;
class HeadlessApp;
class TempDir;

class GestureRun {
public:
    // A plain run has a bucket that never fails and the first pack's clips in the data folder, so
    // that a gesture list replays frame for frame.
    enum class Network { Faulty, Plain };
    explicit GestureRun(uint32_t seed, Network network = Network::Faulty);
    ~GestureRun();
    GestureRun(const GestureRun&) = delete;
    GestureRun& operator=(const GestureRun&) = delete;

    // Runs `count` random gestures, then the way home. "" when every invariant held throughout.
    std::string RunRandom(int count);
    // Replays a gesture list (with this seed's bucket and data folder), then the way home.
    std::string Replay(const std::vector<Gesture>& gestures);
    // The fixed way home: the back key a few times (closing dialogs, undocking), home on the deck
    // screen, waiting out what must finish (a score, a premium run). "" once the pack screen shows
    // with nothing open.
    std::string GoHome();

    uint32_t Seed() const { return seed_; }
    long FrameCount() const { return frames_; }
    // The random gestures performed (the rests between them not counted).
    int Performed() const { return performed_; }
    const std::vector<Gesture>& Gestures() const { return done_; }
    HeadlessApp& App() { return *app_; }
    const AppInvariants& Invariants() const { return *invariants_; }

private:
    Gesture Next();
    void Perform(const Gesture& g);
    void Frame();
    // A failure with the seed, the frame, the gesture and the gesture list.
    std::string Report(const std::string& failure) const;
    std::vector<Node*> TapTargets() const;

    uint32_t Random(uint32_t n);  // 0 .. n - 1
    float Uniform(float lo, float hi);
    bool Chance(float p) { return Uniform(0, 1) < p; }

    uint32_t seed_;
    std::mt19937 rng_;
    std::unique_ptr<TempDir> bucketDir_;
    std::unique_ptr<HttpFaultServer> server_;
    std::unique_ptr<HeadlessApp> app_;
    std::unique_ptr<AppInvariants> invariants_;
    std::vector<Gesture> done_;
    std::string failure_;
    long frames_ = 0;
    int burst_ = 0;  // gestures left in the current burst
    int performed_ = 0;
};

}  // namespace sc::test
