// SPDX-License-Identifier: Apache-2.0
#pragma once
// Node: one object of the UI tree. It has a rect transform (anchors, pivot, size, offsets, local
// position, scale and rotation), an active flag, optional parts (image, text, ...) and components.
//
// Coordinates: a node's local position is its pivot's position in the parent's local space, whose
// origin is the parent's pivot. World space is screen pixels, y up, origin at the window's
// lower-left. A rotation about y is drawn as a horizontal squash by cos(angle).

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Lifetime.h"
#include "base/ThreadCheck.h"
#include "base/Types.h"
#include "engine/scene/Affine.h"
#include "engine/scene/Parts.h"

namespace sc {

class Component;
class Runtime;

class Node : public Lifetime {
public:
    Node(Runtime& runtime, std::string name);
    ~Node() override;
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    Runtime& GetRuntime() const { return *runtime_; }
    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    // Tree.
    Node* Parent() const { return parent_; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return children_; }
    Node& CreateChild(std::string name);
    Node& AddChild(std::unique_ptr<Node> child);
    // Moves this node under `newParent` (null: detach is not allowed; use Destroy).
    void SetParent(Node& newParent, bool keepWorldPosition);
    int SiblingIndex() const;
    void SetAsLastSibling();
    // A descendant by "a/b/c" relative path, or the first descendant named `name` with FindDeep.
    Node* Find(std::string_view path) const;
    Node* FindDeep(std::string_view name) const;
    // Removes this node and its subtree at the end of the current frame.
    void Destroy();
    bool IsDestroyed() const { return destroyed_; }

    // Active state.
    bool ActiveSelf() const { return active_; }
    void SetActive(bool active) {
        SC_IF_THREAD_CHECKS(CheckThread("Node::SetActive"));
        active_ = active;
    }
    bool ActiveInHierarchy() const;

    // Rect transform.
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    float localZ = 0;
    Vec3 localScale{1, 1, 1};
    Vec3 localEuler{0, 0, 0};  // degrees
    // Children are drawn clipped to this node's rectangle (a scroll viewport).
    bool clipsChildren = false;

    Vec2 RectSize() const;  // the rectangle's size in local units
    Vec2 OffsetMin() const {
        return anchoredPosition - Vec2{sizeDelta.x * pivot.x, sizeDelta.y * pivot.y};
    }
    Vec2 OffsetMax() const {
        return anchoredPosition + Vec2{sizeDelta.x * (1 - pivot.x), sizeDelta.y * (1 - pivot.y)};
    }
    void SetOffsetMin(Vec2 v);
    void SetOffsetMax(Vec2 v);
    // Anchors stretched over the whole parent with zero offsets.
    void StretchToParent();
    void SetSize(float w, float h) { sizeDelta = {w, h}; }

    Vec3 LocalPosition() const;
    void SetLocalPosition(Vec3 p);
    Vec3 WorldPosition() const;
    void SetWorldPosition(Vec3 p);
    // From this node's local space (origin at its pivot) to world space.
    Affine LocalToWorld() const;
    // The four world corners of the rectangle: lower-left, lower-right, upper-right, upper-left.
    void WorldCorners(Vec2 out[4]) const;
    bool ContainsWorldPoint(Vec2 p) const;

    // Parts.
    std::unique_ptr<Image> image;
    std::unique_ptr<Text> text;
    std::unique_ptr<RawImage> rawImage;
    std::unique_ptr<Canvas> canvas;
    std::unique_ptr<CanvasGroup> canvasGroup;
    std::unique_ptr<Button> button;
    std::unique_ptr<Slider> slider;
    Image& AddImage();
    Text& AddText();
    RawImage& AddRawImage();
    Canvas& AddCanvas();
    CanvasGroup& AddCanvasGroup();
    Button& AddButton();
    Slider& AddSlider();

    // Effective values down the tree.
    float GroupAlpha() const;             // product of canvas group alphas at and above
    bool GroupInteractable() const;       // every canvas group at and above is interactable
    bool GroupBlocksRaycasts() const;     // every canvas group at and above blocks raycasts
    const Canvas* NearestCanvas() const;  // the canvas this node draws in
    float CanvasScale() const;            // scale factor of the root canvas above

    // Components.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *owned;
        AttachComponent(std::move(owned), TypeNameOf<T>());
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->parent_) {
            if (auto* t = n->GetComponent<T>()) return t;
        }
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        if (auto* t = GetComponent<T>()) out.push_back(t);
        for (const auto& child : children_) child->GetComponentsInChildren(out);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

    // Survives scene changes (only for root nodes).
    void DontDestroyOnLoad() { keepOnLoad_ = true; }
    bool KeptOnLoad() const { return keepOnLoad_; }

    // Copies this node's subtree: transform, active flag and parts. Components are not copied;
    // code that instantiates a template adds them to the copy.
    std::unique_ptr<Node> Clone() const;

private:
    friend class Runtime;
    template <class T>
    static const char* TypeNameOf() {
        if constexpr (requires { T::kTypeName; }) {
            return T::kTypeName;
        } else {
            return nullptr;
        }
    }
    void AttachComponent(std::unique_ptr<Component> component, const char* typeName);
    void CheckThread(const char* entryPoint) const;
    Vec2 ParentRectSize() const;
    Vec2 ParentPivotOffsetFor() const;
    void DestroyNow();

    Runtime* runtime_;
    std::string name_;
    Node* parent_ = nullptr;
    std::vector<std::unique_ptr<Node>> children_;
    std::vector<std::unique_ptr<Component>> components_;
    bool active_ = true;
    bool destroyed_ = false;
    bool keepOnLoad_ = false;
};

}  // namespace sc
