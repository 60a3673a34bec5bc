// SPDX-License-Identifier: Apache-2.0
#pragma once
// Component: behaviour attached to a node. Entry points, all on the main thread:
//   Create()      once, when the component is added to its node (its scene is being built)
//   Start()       first-frame set-up: once, after every component of the scene has been created and
//                 before the component's first Update, the first time its node is active; ordered
//                 by startOrder (lower first), then by creation
//   Update()      every frame while the node is active in the hierarchy and the component enabled
//   FixedUpdate() at the fixed step, likewise
//   OnDestroy()   when the node or the component is destroyed
//   OnAppBackground(), OnAppForeground()
//                 when the user leaves the app (its window loses focus, is minimised or hidden;
//                 on a phone, the app goes to the background) and comes back, to started
//                 components whose nodes are active; the gestures held then have ended already
// A component is also Reflectable: fields it exposes can be read by automation paths.

#include <string>

#include "base/Lifetime.h"
#include "engine/reflect/Reflectable.h"

namespace sc {

class Node;
class Runtime;

class Component : public Reflectable, public Lifetime {
public:
    Component() = default;
    ~Component() override;
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;

    Node& GetNode() const { return *node_; }
    Runtime& GetRuntime() const { return *runtime_; }
    Node* ReflectNode() const override { return node_; }

    bool enabled = true;
    // Start order within one pass of first-frame set-ups: lower starts first.
    int startOrder = 0;

    bool Started() const { return started_; }
    bool ActiveAndEnabled() const;

    virtual void Create() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void OnDestroy() {}
    virtual void OnAppBackground() {}
    virtual void OnAppForeground() {}

private:
    friend class Node;
    friend class Runtime;
    Node* node_ = nullptr;
    Runtime* runtime_ = nullptr;
    bool started_ = false;
    bool destroyed_ = false;
    uint64_t sequence_ = 0;
};

}  // namespace sc
