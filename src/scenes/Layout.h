// SPDX-License-Identifier: Apache-2.0
#pragma once
// Layout: one screen's nodes as a layout file describes them (content/layouts/NAME.json): names,
// parents, anchors, sizes, positions, pivots, sprites, texts, colours, canvases and canvas groups.
// The scene builders build a layout and then only wire components to its nodes, which they find
// by path. A variant file (layouts/tablet/NAME.json) changes entries of the base file for another
// screen shape. Every problem (bad JSON, an unknown property, a sprite the atlas lacks, a path that
// names no node) is a LayoutError naming the file and the entry.
//
// A node entry:
//   {"name": "buttonPlay", "size": [190, 190], "position": [430, -432], "anchor": [1, 0],
//    "image": {"sprite": "button_play"}, "button": {"interactable": false}, "children": [...]}
// "position" is the node's local position as placed on a parent of the 1920x1080 reference size;
// "anchor" then pins it to that point of its parent ((0, 0.5) the left edge's middle), so that it
// follows that edge on other shapes and inside the safe area. "stretch": true fills the parent.
// Parts: "image" (sprite, atlas "UI" or "Cards", color, raycastTarget, slice: the border that
// keeps its shape, [left, bottom, right, top] as fractions of the sprite), "rawImage" (color),
// "text" (text or key, fontSize, color, ink, outline, outlineColor, bold: the glyphs are drawn
// in ink, ringed by an outline of that many units in outlineColor), "canvas" (sortingOrder),
// "canvasGroup" (alpha, interactable, blocksRaycasts), "button" (interactable), "slider".
// Besides "nodes", a file may have "templates" (node entries that code copies, such as carousel
// cells), "sprites" (named sprites that components take), "colors" (named lists of colours) and
// "dropdowns" (named dropdown styles).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/Types.h"
#include "engine/scene/Parts.h"
#include "engine/widgets/Dropdown.h"

namespace sc {

class Node;
class SpriteAtlas;
class LocalizationService;

class LayoutError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a layout is built with: the atlases by name (null for one that is not loaded: its own error
// was reported, and its sprites are left empty) and the localization service for keyed texts.
struct LayoutContext {
    std::function<const SpriteAtlas*(std::string_view atlas)> atlas;
    LocalizationService* localization = nullptr;
};

// A dropdown's style, and the colour and outline of its caption's text (its options use the
// style's).
struct LayoutDropdown {
    DropdownStyle style;
    std::optional<Color> captionTextColor;
    float captionOutline = 0;  // layout units
    Color captionOutlineColor = Color::White();
};

class Layout : public std::enable_shared_from_this<Layout> {
public:
    struct Entry;

    // Reads `path` and, when `variantPath` names an existing file, applies its changes:
    //   {"changes": [{"node": "PlayerMode/Deck/buttonPlay", "position": [430, -500]}, ...]}
    // ("templates/NAME/..." names a template's node). Part objects are merged, other values
    // replaced.
    static std::shared_ptr<const Layout> Load(const std::string& path,
                                              const std::string& variantPath,
                                              LayoutContext context);
    // The same from text (tests); `file` and `variantFile` name them in messages.
    static std::shared_ptr<const Layout> Parse(const std::string& file, const std::string& text,
                                               const std::string& variantFile,
                                               const std::string& variantText,
                                               LayoutContext context);
    ~Layout();

    // The files it was read from, as messages name them ("deck.json + tablet/deck.json").
    const std::string& Files() const { return files_; }

    // Builds the file's nodes under `parent`, in the file's order.
    void Build(Node& parent) const;
    // Builds the template `name` under `parent` and returns its node.
    Node& Instantiate(std::string_view name, Node& parent) const;

    // The node at `path` below `from` ("PlayerMode/Deck/buttonPlay"); a LayoutError when none.
    Node& Find(const Node& from, std::string_view path) const;
    // The node at `path` below `from`, with its button calling `onClick`.
    Node& OnClick(const Node& from, std::string_view path, std::function<void()> onClick) const;

    std::shared_ptr<const Sprite> SpriteNamed(std::string_view name) const;
    const std::vector<Color>& ColorsNamed(std::string_view name) const;
    const LayoutDropdown& DropdownNamed(std::string_view name) const;

private:
    Layout() = default;
    [[noreturn]] void Fail(const std::string& entry, const std::string& problem) const;
    Node& BuildEntry(const Entry& e, Node& parent) const;

    std::string files_;
    LayoutContext context_;
    std::vector<std::unique_ptr<Entry>> nodes_;
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> templates_;
    std::map<std::string, std::shared_ptr<const Sprite>, std::less<>> sprites_;
    std::map<std::string, std::vector<Color>, std::less<>> colors_;
    std::map<std::string, LayoutDropdown, std::less<>> dropdowns_;
};

}  // namespace sc
