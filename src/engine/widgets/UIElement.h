// SPDX-License-Identifier: Apache-2.0
#pragma once
// UIElement: a named screen element (a page, a dialog, a panel) that the UI element manager shows
// and hides, animated (a short fade and scale) or instantly. A hidden element stays active, so the
// components inside it keep running, but it is transparent and lets touches through: its canvas
// group (added when missing) has alpha 0 and neither blocks raycasts nor is interactable.
//
// A raised element (a dialog) opens above every other raised element already shown: Show gives
// its canvas a sorting order above theirs, never below the order it was built with. Of the raised
// elements shown, only the top one shows: the ones under it are covered (faded out, taking no
// touches, still visible as far as IsVisible goes) and come back when it closes, so a page that
// opened a dialog never shows its controls beside the dialog's. A backdrop (a dialog's dimming
// background, shown with it, below it) neither covers nor is covered.
//
// Hiding an element closes what it opened: the drop-down lists inside it close, and the gestures
// pressed inside it end.

#include <string>

#include "engine/scene/Component.h"

namespace sc {

class UIElement : public Component {
public:
    static constexpr float kShowTime = 0.25f;
    static constexpr float kHideTime = 0.2f;
    static constexpr float kHiddenScale = 0.92f;

    UIElement(std::string name, std::string category = "Uncategorized", bool startVisible = true);
    ~UIElement() override;

    const std::string& ElementName() const { return name_; }
    const std::string& Category() const { return category_; }

    void Show(bool instant = false);
    void Hide(bool instant = false);
    // The state last asked for: true from Show until Hide, also while the show animation runs
    // and while a raised element above it covers it.
    bool IsVisible() const { return visible_; }
    // Whether a raised element above it covers it now.
    bool IsCovered() const { return covered_; }
    // Called by the manager when a raised element opens above it or the one above it closes.
    void SetCovered(bool covered);

    bool raiseOnShow = false;
    bool isBackdrop = false;

    void Create() override;

private:
    std::string name_;
    std::string category_;
    bool visible_;
    bool covered_ = false;
    int baseOrder_ = 0;  // the canvas's sorting order as built
};

}  // namespace sc
