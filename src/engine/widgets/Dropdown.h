// SPDX-License-Identifier: Apache-2.0
#pragma once
// Dropdown: a small drop-down list. Its node is the caption button; a tap opens the list of option
// buttons below it (child "list", drawn above everything on its own canvas, with a screen-wide
// blocker that closes it on a tap elsewhere). Tapping an option selects it: the caption shows the
// option's text, the list closes and onChanged(index) is called if the value changed.
//
// `value` is -1 until something selects an option, and the caption is then empty. Selecting from
// code with SetValueWithoutNotify changes the value and the caption but calls nobody. The widget
// does not draw a scroll bar: it is meant for a handful of options.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"
#include "engine/scene/Component.h"
#include "engine/scene/Parts.h"

namespace sc {

struct DropdownStyle {
    std::shared_ptr<const Sprite>
        captionSprite;  // null: the node's own image, or a plain rectangle
    std::shared_ptr<const Sprite> optionSprite;
    Color textColor = Color::White();
    Color optionColor = Color::White();
    Color selectedColor{1.0f, 0.86f, 0.55f, 1};  // tint of the selected option
    float fontSize = 44;
    float optionHeight = 100;  // layout units; options are as wide as the caption
    int listSortingOrder = 30000;
};

class Dropdown : public Component {
public:
    explicit Dropdown(DropdownStyle style = {});

    // Called with the new index when the user picks an option other than the current one.
    std::function<void(int index)> onChanged;

    // The label node that shows the caption text (its Text part).
    Node* captionText = nullptr;

    void Create() override;

    // Replaces the options; the selection is kept if it still exists, cleared otherwise.
    void SetOptions(std::vector<std::string> texts);
    // Sets the text of option `index`, adding empty options up to it when needed.
    void SetOptionText(int index, std::string text);
    int OptionCount() const { return static_cast<int>(texts_.size()); }
    const std::string& OptionText(int index) const;
    // The option's button node, or null when there is none.
    Node* OptionNode(int index) const;

    int Value() const { return value_; }
    const std::string& CaptionText() const;
    // Selects `index` (-1 clears the selection) as a user choice: calls onChanged if it changed.
    void SetValue(int index);
    // Selects `index` without calling onChanged.
    void SetValueWithoutNotify(int index);

    bool IsExpanded() const;
    void Show();
    void Hide();
    void Toggle();

private:
    void Select(int index);
    void Refresh();
    void BuildOption(int index);

    DropdownStyle style_;
    std::vector<std::string> texts_;
    std::vector<Node*> options_;
    Node* list_ = nullptr;
    int value_ = -1;
};

}  // namespace sc
