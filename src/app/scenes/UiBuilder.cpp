/*
 * Creates interface nodes in code: a building helper adds a child to the given parent, sets its
 * geometry and parts, and returns it by reference for further set-up. Button extends Image,
 * KeyLabel extends Label and Layer extends Stretch, so a change to one of those bases reaches
 * both. Sprites come from the context's interface atlas and keyed texts from its localization
 * service. AnchorAt works on a node that already has its position.
 */
#include "app/scenes/UiBuilder.h"

#include "app/core/AppContext.h"
#include "app/core/LocalizedText.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteAtlas.h"

namespace sc {

std::shared_ptr<const Sprite> UiBuilder::Ui(std::string_view name) const {
    // Without an atlas the sprite is null, and Image still makes its node with the size and
    // position asked for.
    return context_.uiAtlas ? context_.uiAtlas->GetSprite(name) : nullptr;
}

Node& UiBuilder::Image(Node& parent, const std::string& name, std::string_view sprite, Vec2 size,
                       Vec3 pos) const {
    Node& n = parent.CreateChild(name);
    n.SetSize(size.x, size.y);
    n.SetLocalPosition(pos);
    n.AddImage().sprite = Ui(sprite);
    return n;
}

Node& UiBuilder::Rect(Node& parent, const std::string& name, Color color, Vec2 size,
                      Vec3 pos) const {
    Node& n = parent.CreateChild(name);
    n.SetSize(size.x, size.y);
    n.SetLocalPosition(pos);
    n.AddImage().color = color;
    return n;
}

Node& UiBuilder::Stretch(Node& parent, const std::string& name) const {
    Node& n = parent.CreateChild(name);
    n.StretchToParent();
    return n;
}

Node& UiBuilder::Button(Node& parent, const std::string& name, std::string_view sprite, Vec2 size,
                        Vec3 pos, std::function<void()> onClick) const {
    Node& n = Image(parent, name, sprite, size, pos);
    n.AddButton().onClick = std::move(onClick);
    return n;
}

Node& UiBuilder::Label(Node& parent, const std::string& name, const std::string& text,
                       float fontSize, Vec2 size, Vec3 pos, Color color) const {
    Node& n = parent.CreateChild(name);
    n.SetSize(size.x, size.y);
    n.SetLocalPosition(pos);
    Text& t = n.AddText();
    t.SetText(text);
    t.fontSize = fontSize;
    t.color = color;
    return n;
}

Node& UiBuilder::KeyLabel(Node& parent, const std::string& name, const std::string& key,
                          float fontSize, Vec2 size, Vec3 pos, Color color) const {
    // The label starts empty; its text is left to the LocalizedText component, which gets the key.
    Node& n = Label(parent, name, "", fontSize, size, pos, color);
    n.AddComponent<LocalizedText>(context_.localization, key);
    return n;
}

Node& UiBuilder::Layer(Node& parent, const std::string& name, int sortingOrder) const {
    Node& n = Stretch(parent, name);
    n.AddCanvas().sortingOrder = sortingOrder;
    n.AddCanvasGroup();
    return n;
}

// Moves the anchor and takes the same shift off the position. At the 1920x1080 reference, a node
// anchored at (0.5, 0.5) with position (430, -432) and moved to anchor (1, 0) gets (430 - 960,
// -432 + 540) = (-530, 108).
Node& UiBuilder::AnchorAt(Node& node, Vec2 anchor) {
    const Vec2 reference = Canvas{}.referenceResolution;
    // Read before the next line overwrites it, or the shift would come out as zero.
    const Vec2 from = node.anchorMin;  // a point anchor, as every builder here makes
    node.anchorMin = node.anchorMax = anchor;
    node.anchoredPosition = node.anchoredPosition - Vec2{(anchor.x - from.x) * reference.x,
                                                         (anchor.y - from.y) * reference.y};
    return node;
}

}  // namespace sc
