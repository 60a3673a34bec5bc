// SPDX-License-Identifier: Apache-2.0
#include "engine/widgets/Dropdown.h"

#include "engine/scene/Node.h"

namespace sc {
namespace {

// Wide enough to cover any screen around the list in layout units.
constexpr float kBlockerSize = 20000;
constexpr float kLabelMargin = 16;

// OptionText and CaptionText return references, so their empty result needs an object that
// outlives the call.
const std::string kNoText;

Node& AddLabel(Node& parent, const char* name, float fontSize, Color color) {
    Node& label = parent.CreateChild(name);
    label.StretchToParent();
    label.SetOffsetMin({kLabelMargin, 0});
    label.SetOffsetMax({-kLabelMargin, 0});
    Text& text = label.AddText();
    text.fontSize = fontSize;
    text.color = color;
    text.wrap = false;
    return label;
}

}  // namespace

Dropdown::Dropdown(DropdownStyle style) : style_(std::move(style)) {
    Expose("value", [this] { return FieldValue{static_cast<double>(value_)}; });
    Expose("expanded", [this] { return FieldValue{IsExpanded()}; });
    Expose("optionCount", [this] { return FieldValue{static_cast<double>(texts_.size())}; });
    ExposeField("captionText", &captionText);
    Expose("list", [this] { return FieldValue{list_}; });
    ExposeIndexed("option", [this](int i) -> FieldValue {
        Node* n = OptionNode(i);
        return n ? FieldValue{n} : FieldValue{};
    });
}

void Dropdown::Create() {
    Node& n = GetNode();
    // An image already on the node is kept, and its sprite is replaced just when the style
    // supplies one.
    if (!n.image) n.AddImage();
    if (style_.captionSprite) n.image->sprite = style_.captionSprite;
    n.AddButton().onClick = [this] { Toggle(); };
    captionText = &AddLabel(n, "caption", style_.fontSize, style_.textColor);

    // The list hangs from the caption's lower edge, as wide as the caption.
    list_ = &n.CreateChild("list");
    list_->anchorMin = {0, 0};
    list_->anchorMax = {1, 0};
    list_->pivot = {0.5f, 1};
    list_->sizeDelta = {0, 0};
    list_->anchoredPosition = {0, 0};
    list_->AddCanvas().sortingOrder = style_.listSortingOrder;
    Node& blocker = list_->CreateChild("blocker");
    blocker.SetSize(kBlockerSize, kBlockerSize);
    // Fully transparent, since it is there to take taps and not to be seen. It is created ahead of
    // the options and so precedes them among the list's children.
    blocker.AddImage().color = {0, 0, 0, 0};
    blocker.AddButton().onClick = [this] { Hide(); };
    list_->SetActive(false);
    // Options set before Create exist as texts alone, because BuildOption does nothing without a
    // list. Their nodes are made here.
    for (int i = 0; i < OptionCount(); ++i) BuildOption(i);
    Refresh();
}

void Dropdown::BuildOption(int index) {
    // Callers loop over all indices in rising order and this skips the ones already built. That
    // order keeps each option's place in options_ equal to its index.
    if (!list_ || index < static_cast<int>(options_.size())) return;
    Node& option = list_->CreateChild("option" + std::to_string(index));
    option.anchorMin = {0, 1};
    option.anchorMax = {1, 1};
    option.pivot = {0.5f, 1};
    option.sizeDelta = {0, style_.optionHeight};
    // Rows run downwards from the list's top edge: at a height of 100, option 2 sits at -200.
    option.anchoredPosition = {0, -style_.optionHeight * static_cast<float>(index)};
    option.AddImage().sprite = style_.optionSprite;
    option.AddButton().onClick = [this, index] {
        // The list closes before the value changes, so onChanged sees it closed and may open it
        // again. The captured index stays right because options are removed from the end only.
        Hide();
        SetValue(index);
    };
    AddLabel(option, "label", style_.fontSize, style_.textColor);
    options_.push_back(&option);
}

void Dropdown::SetOptions(std::vector<std::string> texts) {
    // Options beyond the new count are destroyed; the rest are relabelled in place.
    for (size_t i = texts.size(); i < options_.size(); ++i) options_[i]->Destroy();
    // The pointers to destroyed nodes are dropped before Refresh, which dereferences every entry
    // of options_.
    if (options_.size() > texts.size()) options_.resize(texts.size());
    texts_ = std::move(texts);
    for (int i = 0; i < OptionCount(); ++i) BuildOption(i);
    // OptionCount already reflects the new texts here. With value 4 and three new options the
    // selection becomes -1, and onChanged is not called.
    if (value_ >= OptionCount()) value_ = -1;
    Refresh();
}

void Dropdown::SetOptionText(int index, std::string text) {
    if (index < 0) return;
    // Setting option 5 of a list of three grows it to six, leaving options 3 and 4 with empty
    // texts.
    if (index >= OptionCount()) texts_.resize(static_cast<size_t>(index) + 1);
    texts_[static_cast<size_t>(index)] = std::move(text);
    for (int i = 0; i < OptionCount(); ++i) BuildOption(i);
    Refresh();
}

const std::string& Dropdown::OptionText(int index) const {
    // The cleared value -1 ends up here as well, which is how Refresh blanks the caption.
    if (index < 0 || index >= OptionCount()) return kNoText;
    return texts_[static_cast<size_t>(index)];
}

Node* Dropdown::OptionNode(int index) const {
    if (index < 0 || index >= static_cast<int>(options_.size())) return nullptr;
    return options_[static_cast<size_t>(index)];
}

const std::string& Dropdown::CaptionText() const {
    return captionText && captionText->text ? captionText->text->GetText() : kNoText;
}

void Dropdown::SetValue(int index) {
    const int before = value_;
    Select(index);
    // Compares the value after Select has normalised it: an index out of range becomes -1, so
    // passing one while nothing is selected notifies nobody.
    if (value_ != before && onChanged) onChanged(value_);
}

void Dropdown::SetValueWithoutNotify(int index) {
    Select(index);
}

void Dropdown::Select(int index) {
    value_ = index >= 0 && index < OptionCount() ? index : -1;
    Refresh();
}

void Dropdown::Refresh() {
    if (captionText && captionText->text) captionText->text->SetText(OptionText(value_));
    for (size_t i = 0; i < options_.size(); ++i) {
        Node& option = *options_[i];
        option.image->color =
            static_cast<int>(i) == value_ ? style_.selectedColor : style_.optionColor;
        // Relies on options_ never being longer than texts_, which SetOptions keeps by trimming
        // the nodes before it stores a shorter list.
        option.Find("label")->text->SetText(texts_[i]);
    }
    if (list_) list_->sizeDelta = {0, style_.optionHeight * static_cast<float>(options_.size())};
}

bool Dropdown::IsExpanded() const {
    return list_ && list_->ActiveSelf();
}

void Dropdown::Show() {
    if (list_) list_->SetActive(true);
}

void Dropdown::Hide() {
    if (list_) list_->SetActive(false);
}

void Dropdown::Toggle() {
    if (IsExpanded()) {
        Hide();
    } else {
        Show();
    }
}

}  // namespace sc
