// SPDX-License-Identifier: Apache-2.0
#pragma once
// ParentalGate: what stands between a child and the grown-ups' buttons (the links out of the app,
// the store page, the download of every clip). Ask shows the gate with the action waiting
// behind it: a round button to press and hold still for kHoldSeconds, its bar filling while it is
// held and empty again as soon as it is let go (or the finger slides off), the button in a random
// one of three places each time, the text in the interface language. A grown-up passes in a few
// seconds without reading; a child's taps, swipes and short presses, however many, do not add up.
// Passing runs the waiting action once and closes the gate; each action asks anew. Closing the gate
// (its close button, the back key), or closing the page whose button asked, drops the action.
//
// The gate can be turned off (the setting parental_gate, for a classroom): Ask then runs the
// action at once.

#include <cstdint>
#include <functional>
#include <random>

#include "engine/scene/Component.h"

namespace sc {

struct AppContext;
class UIElement;

class ParentalGate : public Component {
public:
    static constexpr const char* kTypeName = "ParentalGate";
    static constexpr const char* kElementName = "ParentalGate";
    static constexpr double kHoldSeconds = 3.0;
    // Where the button may stand, along the panel (layout units from its centre).
    static constexpr float kPlaces[] = {-260, 0, 260};

    explicit ParentalGate(AppContext& context);

    Node* buttonHold = nullptr;  // set in the scene: the button to hold
    Node* fill = nullptr;        // set in the scene: a slider that shows the hold

    // Shows the gate with `action` waiting behind it, in place of any action waiting before.
    // `opener` is the page the action's button is on: when it closes, the gate closes too.
    void Ask(std::function<void()> action, const UIElement* opener = nullptr);
    void Close();
    bool IsOpen() const;
    bool Enabled() const;
    // How often the gate was passed, and how far the hold has come (0 to 1).
    int Passes() const { return passes_; }
    double Progress() const { return progress_; }

    void Start() override;
    void Update() override;

    // The places are drawn from a generator seeded from the system's entropy source; tests fix it.
    void SetSeed(uint32_t seed) { rng_.seed(seed); }

private:
    void Pass();
    void ShowProgress();

    AppContext& context_;
    UIElement* element_ = nullptr;
    std::function<void()> action_;
    const UIElement* opener_ = nullptr;
    double progress_ = 0;
    int passes_ = 0;
    std::mt19937 rng_{std::random_device{}()};
};

}  // namespace sc
