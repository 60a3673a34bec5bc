// SPDX-License-Identifier: Apache-2.0
#include "features/shell/ParentalGate.h"

#include <algorithm>
#include <utility>

#include "base/Log.h"
#include "core/AppContext.h"
#include "core/Settings.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"

namespace sc {

ParentalGate::ParentalGate(AppContext& context) : context_(context) {
    ExposeField("buttonHold", &buttonHold);
    ExposeField("fill", &fill);
    Expose("isOpen", [this] { return FieldValue{IsOpen()}; });
    Expose("enabled", [this] { return FieldValue{Enabled()}; });
    Expose("progress", [this] { return FieldValue{progress_}; });
    Expose("passes", [this] { return FieldValue{static_cast<double>(passes_)}; });
}

void ParentalGate::Start() {
    element_ = GetNode().GetComponent<UIElement>();
}

bool ParentalGate::Enabled() const {
    return context_.settings.parentalGate;
}

bool ParentalGate::IsOpen() const {
    // Before Start has looked up the element this is false, so the gate counts as closed.
    return element_ && element_->IsVisible();
}

void ParentalGate::Ask(std::function<void()> action, const UIElement* opener) {
    if (!Enabled()) {
        if (action) action();
        return;
    }
    action_ = std::move(action);
    opener_ = opener;
    progress_ = 0;
    ShowProgress();
    if (buttonHold) {
        // The distribution includes both bounds, hence size minus one: with three places it draws
        // 0, 1 or 2.
        const auto place = std::uniform_int_distribution<size_t>(0, std::size(kPlaces) - 1)(rng_);
        buttonHold->anchoredPosition.x = kPlaces[place];
    }
    GetRuntime().UI().Show(kElementName);
}

void ParentalGate::Close() {
    action_ = nullptr;
    opener_ = nullptr;
    progress_ = 0;
    ShowProgress();
    if (IsOpen()) GetRuntime().UI().Hide(kElementName);
}

void ParentalGate::Update() {
    // Closed by any way (its button, the back key, the page that asked): nothing waits.
    if (!IsOpen()) {
        // Here Close only drops the waiting action and the hold, since the element is already
        // hidden. Testing for leftovers first avoids repeating that every frame.
        if (action_ || progress_ > 0) Close();
        return;
    }
    if (opener_ && !opener_->IsVisible()) {
        Close();
        return;
    }
    const double dt = GetRuntime().GetClock().DeltaTimeExact();
    const bool held = buttonHold && buttonHold->button && buttonHold->button->pressed;
    // The hold grows by elapsed time, not by frames: at 60 frames a second each frame adds 1/180,
    // so about 180 held frames reach 1. One frame without the press sets it back to 0.
    progress_ = held ? progress_ + dt / kHoldSeconds : 0.0;
    ShowProgress();
    if (progress_ >= 1) Pass();
}

void ParentalGate::Pass() {
    // The action is moved out first because Close clears action_. It runs last, so an action that
    // calls Ask again opens a fresh gate that this pass does not close.
    std::function<void()> action = std::move(action_);
    ++passes_;
    log::Info("Parental gate passed");
    Close();
    if (action) action();
}

void ParentalGate::ShowProgress() {
    // The last frame of a hold can carry progress_ past 1, so the slider's value is capped.
    if (fill && fill->slider) fill->slider->value = static_cast<float>(std::min(progress_, 1.0));
}

}  // namespace sc
