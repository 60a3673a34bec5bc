// SPDX-License-Identifier: Apache-2.0
#pragma once
// UIElementManager: shows and hides named UI elements by category. Several elements may share a
// name; Show and Hide act on all of them, IsVisible answers for the first one registered.

#include <string>
#include <string_view>
#include <vector>

namespace sc {

class Runtime;
class UIElement;

class UIElementManager {
public:
    static constexpr const char* kDefaultCategory = "Uncategorized";

    explicit UIElementManager(Runtime& runtime) : runtime_(runtime) {}

    void Register(UIElement& element);
    void Unregister(UIElement& element);

    void Show(std::string_view name, std::string_view category = kDefaultCategory,
              bool instant = false);
    void Hide(std::string_view name, std::string_view category = kDefaultCategory,
              bool instant = false);
    bool IsVisible(std::string_view name, std::string_view category = kDefaultCategory) const;
    // The first element registered under `name` in any category, or null.
    UIElement* Find(std::string_view name) const;
    // The highest canvas sorting order of the raised elements shown now, `except` left out;
    // INT_MIN / 2 when none is shown.
    int HighestRaisedOrder(const UIElement* except) const;
    // Covers every raised element shown but the top one (backdrops left out), and uncovers the
    // top one; UIElement calls it whenever a raised element is shown or hidden.
    void Restack();

private:
    Runtime& runtime_;
    std::vector<UIElement*> elements_;
};

}  // namespace sc
