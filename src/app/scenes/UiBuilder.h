#pragma once
// Small helpers that the scene builders use to lay out nodes: images, buttons, labels and layers.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/math/Types.h"
#include "engine/scene/Parts.h"

namespace sc {

struct AppContext;
class Node;

class UiBuilder {
public:
    explicit UiBuilder(AppContext& context) : context_(context) {}

    // A sprite of the interface atlas (null when missing).
    std::shared_ptr<const Sprite> Ui(std::string_view name) const;

    Node& Image(Node& parent, const std::string& name, std::string_view sprite, Vec2 size,
                Vec3 pos) const;
    Node& Rect(Node& parent, const std::string& name, Color color, Vec2 size, Vec3 pos) const;
    Node& Stretch(Node& parent, const std::string& name) const;
    Node& Button(Node& parent, const std::string& name, std::string_view sprite, Vec2 size,
                 Vec3 pos, std::function<void()> onClick) const;
    // A label with a localization key (looked up at set-up and on every language change).
    Node& KeyLabel(Node& parent, const std::string& name, const std::string& key, float fontSize,
                   Vec2 size, Vec3 pos, Color color = Color::White()) const;
    Node& Label(Node& parent, const std::string& name, const std::string& text, float fontSize,
                Vec2 size, Vec3 pos, Color color = Color::White()) const;
    // A full-screen node with its own canvas (sorting order) and canvas group.
    Node& Layer(Node& parent, const std::string& name, int sortingOrder) const;
    // Keeps `node` where it is on a full-screen parent of the reference size, but measured from the
    // parent's point `anchor` ((0, 1) the upper-left corner, (1, 0.5) the right edge's middle), so
    // that it follows that edge when the parent is narrowed to the safe area or has another shape.
    static Node& AnchorAt(Node& node, Vec2 anchor);

private:
    AppContext& context_;
};

}  // namespace sc
