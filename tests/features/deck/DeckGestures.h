// SPDX-License-Identifier: Apache-2.0
#pragma once
// Helpers for the pack and deck component tests on the headless host: finding a scene component,
// and a finger that presses, moves in chosen per-frame steps and releases, for gestures that the
// script's straight-line `drag` cannot express (a pause mid-pull, a sideways wiggle, a tie).

#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Component.h"
#include "engine/scene/Node.h"
#include "features/deck/SoundCard.h"
#include "support/HeadlessApp.h"

namespace sc::test {

// The first live component of type T in the running scene.
template <class T>
T& Find(HeadlessApp& app) {
    for (Component* c : app.Rt().LiveComponents()) {
        if (auto* t = dynamic_cast<T*>(c)) return *t;
    }
    ADD_FAILURE() << "no such component in the scene";
    throw std::runtime_error("component not found");
}

inline Vec2 CentreOf(const Node& n) {
    Vec2 c[4];
    n.WorldCorners(c);
    return {(c[0].x + c[2].x) / 2, (c[0].y + c[2].y) / 2};
}

// One pointer (pointer 0 unless told), moved by explicit steps; each call runs the frames that
// carry its events.
class Finger {
public:
    Finger(HeadlessApp& app, Vec2 at, int pointerId = 0) : app_(app), at_(at), id_(pointerId) {
        app_.Rt().Input().PointerDown(at_, id_);
        app_.Frames(1);
    }
    Finger(HeadlessApp& app, const std::string& path, int pointerId = 0)
        : Finger(app, CentreOf(*Require(app, path)), pointerId) {}
    ~Finger() {
        if (down_) Release();
    }
    Finger(const Finger&) = delete;
    Finger& operator=(const Finger&) = delete;

    // `steps` moves of (dx, dy) screen pixels (y up), one per frame.
    Finger& Move(float dx, float dy, int steps = 1) {
        for (int i = 0; i < steps; ++i) {
            at_ = {at_.x + dx, at_.y + dy};
            app_.Rt().Input().PointerMove(at_, id_);
            app_.Frames(1);
        }
        return *this;
    }
    void Release() {
        app_.Rt().Input().PointerUp(at_, id_);
        app_.Frames(1);
        down_ = false;
    }
    // The finger's release never comes (the window was left): nothing is sent.
    void LoseRelease() { down_ = false; }

private:
    static Node* Require(HeadlessApp& app, const std::string& path) {
        Node* n = app.NodeAt(path);
        if (!n) throw std::runtime_error(path + " names no node");
        return n;
    }
    HeadlessApp& app_;
    Vec2 at_;
    int id_;
    bool down_ = true;
};

// Opens the current pack's deck with the start button and lets the screen settle.
inline void OpenDeck(HeadlessApp& app) {
    app.Run("tap PackSelector.buttonStart\nwait 0.6");
    ASSERT_TRUE(app.Holds("ui.PlayerMode.visible == true"));
}

// Pulls card `index` straight down into the dock and waits for the dock to finish.
inline void DockCard(HeadlessApp& app, int index) {
    app.Run("drag Deck.card[" + std::to_string(index) + "] 0 -260 0.5\nwait 0.5");
    ASSERT_TRUE(app.Holds("SoundCardDeck.isDocked == true"));
}

// Pulls card `index` down past the auto-dock line and returns while it still slides.
inline void StartDocking(HeadlessApp& app, int index) {
    Finger(app, "Deck.card[" + std::to_string(index) + "]").Move(0, -12).Move(0, -40, 5);
    ASSERT_TRUE(app.Holds("SoundCardDeck.isDocked == true"));
    ASSERT_GT(app.Number("Deck.card[" + std::to_string(index) + "].y"), SoundCard::kDockY);
}

}  // namespace sc::test
