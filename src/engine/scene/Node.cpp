// SPDX-License-Identifier: Apache-2.0
#include "engine/scene/Node.h"

#include <algorithm>
#include <numbers>

#include "engine/scene/Component.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {
// Keeps the UI tree and works out each node's geometry on demand. Sizes, positions and matrices
// are recomputed through the parents at each query, so a changed anchor or scale shows up in the
// next one without invalidation. A root node with a canvas is the special case: it covers the
// screen, and its scale factor converts local units to pixels for the nodes below. A child is
// owned by its parent's list and a root by the runtime, so moving or deleting a node starts by
// taking its pointer out of its owner.
constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
}

Node::Node(Runtime& runtime, std::string name) : runtime_(&runtime), name_(std::move(name)) {}

Node::~Node() {
    // Children go first, so their OnDestroy calls run while this node's components still exist.
    children_.clear();
    for (auto& c : components_) {
        if (!c->destroyed_) {
            // Set before the call, so ActiveAndEnabled is already false inside OnDestroy.
            c->destroyed_ = true;
            try {
                c->OnDestroy();
            } catch (const std::exception& e) {
                runtime_->ReportError("OnDestroy", e);
            }
        }
        // Needed also for a component whose OnDestroy ran earlier: the runtime must drop it before
        // the memory is freed below.
        runtime_->UnregisterComponent(*c);
    }
    components_.clear();
}

void Node::CheckThread(const char* entryPoint) const {
    runtime_->MainThread().Check(entryPoint);
}

Node& Node::CreateChild(std::string name) {
    SC_CHECK_THREAD(runtime_->MainThread(), "Node::CreateChild");
    return AddChild(std::make_unique<Node>(*runtime_, std::move(name)));
}

Node& Node::AddChild(std::unique_ptr<Node> child) {
    SC_CHECK_THREAD(runtime_->MainThread(), "Node::AddChild");
    child->parent_ = this;
    children_.push_back(std::move(child));
    return *children_.back();
}

// `newParent` must lie outside this node's subtree, or the node would end up owning itself. Only
// the position can be kept: rotation and scale stay as local values and so may look different
// under the new parent.
void Node::SetParent(Node& newParent, bool keepWorldPosition) {
    SC_CHECK_THREAD(runtime_->MainThread(), "Node::SetParent");
    if (&newParent == parent_) return;
    // Read before the move, because it depends on the old parent chain.
    const Vec3 world = WorldPosition();
    std::unique_ptr<Node> self;
    if (parent_) {
        auto& siblings = parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(),
                               [this](auto& p) { return p.get() == this; });
        // Ownership is held in `self` while the node is in neither list; erasing the slot then
        // removes only an empty pointer.
        self = std::move(*it);
        siblings.erase(it);
    } else {
        self = runtime_->TakeRoot(*this);
    }
    newParent.AddChild(std::move(self));
    if (keepWorldPosition) SetWorldPosition(world);
}

int Node::SiblingIndex() const {
    if (!parent_) return 0;
    const auto& s = parent_->children_;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i].get() == this) return static_cast<int>(i);
    }
    return 0;
}

void Node::SetAsLastSibling() {
    SC_CHECK_THREAD(runtime_->MainThread(), "Node::SetAsLastSibling");
    if (!parent_) return;
    auto& s = parent_->children_;
    auto it = std::find_if(s.begin(), s.end(), [this](auto& p) { return p.get() == this; });
    // Moves this node to the end and keeps the others in order: for B, [A, B, C, D] becomes [A, C,
    // D, B].
    std::rotate(it, it + 1, s.end());
}

// An empty path gives this node, and a trailing slash is ignored. Each step takes the first child
// with the exact name and never backtracks: if two children are called "a" and only the second
// holds "b", "a/b" gives null.
Node* Node::Find(std::string_view path) const {
    const Node* cur = this;
    while (!path.empty() && cur) {
        const size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const Node* next = nullptr;
        for (const auto& c : cur->children_) {
            if (c->name_ == part) {
                next = c.get();
                break;
            }
        }
        cur = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<Node*>(cur);
}

// Checks all direct children before descending, then searches one child's subtree completely
// before the next. A deep match under the first child therefore wins over a shallower one under
// the second.
Node* Node::FindDeep(std::string_view name) const {
    for (const auto& c : children_) {
        if (c->name_ == name) return c.get();
    }
    for (const auto& c : children_) {
        if (Node* n = c->FindDeep(name)) return n;
    }
    return nullptr;
}

void Node::Destroy() {
    SC_CHECK_THREAD(runtime_->MainThread(), "Node::Destroy");
    if (destroyed_) return;
    // The flag keeps a node from being queued twice; until the runtime handles the queue, the node
    // stays in the tree.
    destroyed_ = true;
    runtime_->QueueDestroy(*this);
}

// Ends this object's life, so no member may be touched after the erase or the reset.
void Node::DestroyNow() {
    if (parent_) {
        auto& s = parent_->children_;
        auto it = std::find_if(s.begin(), s.end(), [this](auto& p) { return p.get() == this; });
        if (it != s.end()) s.erase(it);  // deletes this
    } else {
        runtime_->TakeRoot(*this).reset();
    }
}

bool Node::ActiveInHierarchy() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (!n->active_) return false;
    }
    return true;
}

Vec2 Node::ParentRectSize() const {
    if (parent_) return parent_->RectSize();
    return {static_cast<float>(runtime_->ScreenWidth()),
            static_cast<float>(runtime_->ScreenHeight())};
}

Vec2 Node::RectSize() const {
    // The canvas size is in local units: a 1920 x 1080 screen at scale factor 2 gives 960 x 540. A
    // factor of zero or less counts as 1.
    if (!parent_ && canvas) {
        const float s = canvas->scaleFactor > 0 ? canvas->scaleFactor : 1;
        return {runtime_->ScreenWidth() / s, runtime_->ScreenHeight() / s};
    }
    const Vec2 p = ParentRectSize();
    // sizeDelta is added to the span between the anchors: with a parent 800 wide, anchors at 0.25
    // and 0.75 and a delta of 20, the width is 420. When the anchors coincide, the size is
    // sizeDelta alone.
    return {p.x * (anchorMax.x - anchorMin.x) + sizeDelta.x,
            p.y * (anchorMax.y - anchorMin.y) + sizeDelta.y};
}

void Node::SetOffsetMin(Vec2 v) {
    // Must be read before sizeDelta changes, since it is derived from it. With offsets -50 and 50
    // and pivot 0.5, setting the minimum to -30 gives size 80 and position 10, so the maximum is
    // still 50.
    const Vec2 offsetMax = OffsetMax();
    sizeDelta = offsetMax - v;
    anchoredPosition = v + Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

void Node::SetOffsetMax(Vec2 v) {
    const Vec2 offsetMin = OffsetMin();
    sizeDelta = v - offsetMin;
    anchoredPosition = offsetMin + Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
}

void Node::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
}

// The point between the anchors (interpolated by the pivot), relative to the parent's pivot.
Vec2 Node::ParentPivotOffsetFor() const {
    const Vec2 p = ParentRectSize();
    const Vec2 parentPivot = parent_ ? parent_->pivot : Vec2{0, 0};
    // For a parent 200 wide with pivot 0.5, anchors at 0 give -100, the parent's left edge;
    // anchors at 0 and 1 with pivot 0.5 give 0.
    return {p.x * (anchorMin.x + (anchorMax.x - anchorMin.x) * pivot.x - parentPivot.x),
            p.y * (anchorMin.y + (anchorMax.y - anchorMin.y) * pivot.y - parentPivot.y)};
}

Vec3 Node::LocalPosition() const {
    const Vec2 ref = ParentPivotOffsetFor();
    return {ref.x + anchoredPosition.x, ref.y + anchoredPosition.y, localZ};
}

// Solves LocalPosition for anchoredPosition, leaving the anchors and size as they are.
void Node::SetLocalPosition(Vec3 p) {
    const Vec2 ref = ParentPivotOffsetFor();
    anchoredPosition = {p.x - ref.x, p.y - ref.y};
    localZ = p.z;
}

Affine Node::LocalToWorld() const {
    Affine m;
    // A root canvas takes its place from the screen alone; its own position, rotation and
    // localScale are ignored.
    if (!parent_ && canvas) {
        const float s = canvas->scaleFactor > 0 ? canvas->scaleFactor : 1;
        return Affine::Translate(runtime_->ScreenWidth() * pivot.x,
                                 runtime_->ScreenHeight() * pivot.y) *
               Affine::Scale(s, s);
    }
    if (parent_) m = parent_->LocalToWorld();
    const Vec3 lp = LocalPosition();
    // A turn of 60 degrees about y halves the width; beyond 90 the cosine is negative and the node
    // is mirrored.
    const float squashX = std::cos(localEuler.y * kDegToRad);
    const float squashY = std::cos(localEuler.x * kDegToRad);
    // Applied to a point from right to left: scale, rotate, move to the local position, then the
    // parent's transform.
    return m * Affine::Translate(lp.x, lp.y) * Affine::Rotate(localEuler.z * kDegToRad) *
           Affine::Scale(localScale.x * squashX, localScale.y * squashY);
}

Vec3 Node::WorldPosition() const {
    const Vec2 p = LocalToWorld().Apply({0, 0});
    // z is the node's own localZ, not summed over the parents.
    return {p.x, p.y, localZ};
}

void Node::SetWorldPosition(Vec3 p) {
    if (!parent_ && canvas) return;  // a root canvas always covers the screen
    const Affine parentToWorld = parent_ ? parent_->LocalToWorld() : Affine{};
    const Vec2 local = parentToWorld.Inverse().Apply({p.x, p.y});
    SetLocalPosition({local.x, local.y, p.z});
}

void Node::WorldCorners(Vec2 out[4]) const {
    const Vec2 size = RectSize();
    // The pivot is the local origin, so a width of 100 with pivot 0.25 spans -25 to 75.
    const float x0 = -size.x * pivot.x, y0 = -size.y * pivot.y;
    const float x1 = x0 + size.x, y1 = y0 + size.y;
    const Affine m = LocalToWorld();
    out[0] = m.Apply({x0, y0});
    out[1] = m.Apply({x1, y0});
    out[2] = m.Apply({x1, y1});
    out[3] = m.Apply({x0, y1});
}

bool Node::ContainsWorldPoint(Vec2 p) const {
    // Testing in local space handles a rotated rectangle exactly; points on the edges count as
    // inside.
    const Vec2 local = LocalToWorld().Inverse().Apply(p);
    const Vec2 size = RectSize();
    const float x0 = -size.x * pivot.x, y0 = -size.y * pivot.y;
    return local.x >= x0 && local.x <= x0 + size.x && local.y >= y0 && local.y <= y0 + size.y;
}

Image& Node::AddImage() {
    // An existing part is returned with its settings intact, so adding twice is harmless; the
    // other part adders work likewise.
    if (!image) image = std::make_unique<Image>();
    return *image;
}
Text& Node::AddText() {
    if (!text) text = std::make_unique<Text>();
    return *text;
}
RawImage& Node::AddRawImage() {
    if (!rawImage) rawImage = std::make_unique<RawImage>();
    return *rawImage;
}
Canvas& Node::AddCanvas() {
    if (!canvas) canvas = std::make_unique<Canvas>();
    return *canvas;
}
CanvasGroup& Node::AddCanvasGroup() {
    if (!canvasGroup) canvasGroup = std::make_unique<CanvasGroup>();
    return *canvasGroup;
}
Button& Node::AddButton() {
    if (!button) button = std::make_unique<Button>();
    return *button;
}
Slider& Node::AddSlider() {
    if (!slider) slider = std::make_unique<Slider>();
    return *slider;
}

float Node::GroupAlpha() const {
    float a = 1;
    for (const Node* n = this; n; n = n->parent_) {
        // Nested groups multiply: 0.5 inside 0.5 gives 0.25.
        if (n->canvasGroup) a *= n->canvasGroup->alpha;
    }
    return a;
}

bool Node::GroupInteractable() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n->canvasGroup && !n->canvasGroup->interactable) return false;
    }
    return true;
}

bool Node::GroupBlocksRaycasts() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n->canvasGroup && !n->canvasGroup->blocksRaycasts) return false;
    }
    return true;
}

const Canvas* Node::NearestCanvas() const {
    for (const Node* n = this; n; n = n->parent_) {
        if (n->canvas) return n->canvas.get();
    }
    return nullptr;
}

float Node::CanvasScale() const {
    const Node* root = this;
    while (root->parent_) root = root->parent_;
    // Only the topmost node's canvas counts; the factor of a canvas nested lower down is ignored,
    // unlike in NearestCanvas.
    return root->canvas && root->canvas->scaleFactor > 0 ? root->canvas->scaleFactor : 1.0f;
}

void Node::AttachComponent(std::unique_ptr<Component> component, const char* typeName) {
    SC_CHECK_THREAD(runtime_->MainThread(), "Node::AddComponent");
    Component& c = *component;
    // Both pointers must be set before Create, which may use GetNode and GetRuntime.
    c.node_ = this;
    c.runtime_ = runtime_;
    components_.push_back(std::move(component));
    runtime_->RegisterComponent(c, typeName);
    try {
        c.Create();
    } catch (const std::exception& e) {
        // The component stays attached and registered even when Create fails this way.
        runtime_->ReportError("Create", e);
    }
}

std::unique_ptr<Node> Node::Clone() const {
    // The copy has no parent until the caller places it, and it does not take over the destroyed
    // or keep-on-load flags.
    auto copy = std::make_unique<Node>(*runtime_, name_);
    copy->anchorMin = anchorMin;
    copy->anchorMax = anchorMax;
    copy->pivot = pivot;
    copy->anchoredPosition = anchoredPosition;
    copy->sizeDelta = sizeDelta;
    copy->localZ = localZ;
    copy->localScale = localScale;
    copy->localEuler = localEuler;
    copy->clipsChildren = clipsChildren;
    copy->active_ = active_;
    if (image) copy->image = std::make_unique<Image>(*image);
    if (text) {
        copy->text = std::make_unique<Text>(*text);
        // The copy starts with a fresh cache instead of the source's contents.
        copy->text->cache = {};
    }
    if (rawImage) copy->rawImage = std::make_unique<RawImage>(*rawImage);
    if (canvas) copy->canvas = std::make_unique<Canvas>(*canvas);
    if (canvasGroup) copy->canvasGroup = std::make_unique<CanvasGroup>(*canvasGroup);
    if (button) copy->button = std::make_unique<Button>(*button);
    if (slider) copy->slider = std::make_unique<Slider>(*slider);
    // AddChild sets the parent links, and going in list order preserves the sibling order.
    for (const auto& c : children_) copy->AddChild(c->Clone());
    return copy;
}

}  // namespace sc
