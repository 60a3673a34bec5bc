// SPDX-License-Identifier: Apache-2.0
#include "engine/scene/Runtime.h"

#include <algorithm>
#include <typeinfo>

#include "base/Log.h"
#include "engine/scene/Component.h"

namespace sc {

// Runs the frame loop over a tree of owned nodes and a flat list of raw component pointers.
// Callbacks may create or destroy things at nearly any step, so the list is only appended to or
// nulled during a frame and compacted near its end. Node removal and scene changes requested in a
// frame wait for EndOfFrame. StartPending marks a component started, and the update loops skip it
// until then. Exceptions from component callbacks are logged one by one, so the rest of the frame
// still runs.
Runtime::Runtime(RuntimeOptions options, IRenderer* renderer)
    : clock_(options.timeSource),
      fixed_(options.fixedStep),
      routines_(clock_),
      timers_(clock_),
      input_(*this),
      ui_(*this),
      renderer_(renderer),
      screenWidth_(options.screenWidth),
      screenHeight_(options.screenHeight) {}

// UnregisterComponent uses pathRoots_, which is declared after roots_ and would already be gone if
// the tree were left to member destruction.
Runtime::~Runtime() {
    // Components may refer to each other in OnDestroy: tear down the tree while the runtime lives.
    roots_.clear();
}

// The floor of 1 keeps canvas scale factors above zero when a window reports no size. Canvases
// pick up the new size at the next UpdateRootCanvases.
void Runtime::SetScreenSize(int w, int h) {
    screenWidth_ = std::max(1, w);
    screenHeight_ = std::max(1, h);
}

// A second registration under the same name replaces the builder.
void Runtime::RegisterScene(std::string name, std::function<void(Runtime&)> build) {
    sceneFactories_[std::move(name)] = std::move(build);
}

void Runtime::LoadScene(const std::string& name) {
    SC_CHECK_THREAD(mainThread_, "Runtime::LoadScene");
    if (!sceneFactories_.count(name)) {
        log::Error("Scene not found: {}", name);
        return;
    }
    // Only one name is held, so the last request in a frame wins.
    if (inFrame_) {
        pendingScene_ = name;
    } else {
        DoLoadScene(name);
    }
}

void Runtime::DoLoadScene(const std::string& name) {
    // Roots that are not kept are destroyed; the kept ones stay in place.
    std::vector<std::unique_ptr<Node>> kept;
    std::vector<std::unique_ptr<Node>> dropped;
    for (auto& r : roots_) {
        (r->KeptOnLoad() ? kept : dropped).push_back(std::move(r));
    }
    // Put the kept roots back before destroying the others, so that code run by the destruction
    // sees a valid root list without the dropped nodes.
    roots_ = std::move(kept);
    dropped.clear();
    sceneName_ = name;
    UpdateRootCanvases();
    sceneFactories_.at(name)(*this);
    // Counted after the build, so RunFrame can tell that the scene changed while a frame was
    // running.
    ++sceneGeneration_;
    log::Info("Scene loaded: {}", name);
}

// The reference survives growth of roots_, since each node has its own heap allocation.
Node& Runtime::CreateRoot(std::string name) {
    SC_CHECK_THREAD(mainThread_, "Runtime::CreateRoot");
    roots_.push_back(std::make_unique<Node>(*this, std::move(name)));
    return *roots_.back();
}

Node* Runtime::FindRoot(std::string_view name) const {
    for (const auto& r : roots_) {
        if (r->Name() == name) return r.get();
    }
    return nullptr;
}

// Hands ownership to the caller, or returns null if the node is not a root. The other roots keep
// their order.
std::unique_ptr<Node> Runtime::TakeRoot(Node& n) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &n; });
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

void Runtime::RegisterComponent(Component& c, const char* typeName) {
    c.sequence_ = nextSequence_++;
    components_.push_back(&c);
    if (typeName) RegisterPathRoot(typeName, &c);
}

void Runtime::UnregisterComponent(Component& c) {
    auto it = std::find(components_.begin(), components_.end(), &c);
    // Nulled, not erased: RunFrame may be walking this list by index, and erasing would shift
    // later components into slots already passed.
    if (it != components_.end()) *it = nullptr;
    UnregisterPathRoot(&c);
    routines_.StopAll(&c);
    timers_.CancelAll(&c);
}

// An existing name is left alone. When its object is unregistered, a later object that lost the
// name does not inherit it.
void Runtime::RegisterPathRoot(const std::string& name, const Reflectable* object) {
    pathRoots_.emplace(name, object);
}

// Scans the whole map, because one object may be registered under several names.
void Runtime::UnregisterPathRoot(const Reflectable* object) {
    for (auto it = pathRoots_.begin(); it != pathRoots_.end();) {
        it = it->second == object ? pathRoots_.erase(it) : std::next(it);
    }
}

const Reflectable* Runtime::PathRoot(std::string_view name) const {
    auto it = pathRoots_.find(name);
    return it == pathRoots_.end() ? nullptr : it->second;
}

void Runtime::QueueDestroy(Node& n) {
    destroyQueue_.push_back(&n);
}

void Runtime::ReportError(const char* where, const std::exception& e) {
    log::Error("{}: {}", where, e.what());
}

void Runtime::SetInBackground(bool inBackground) {
    if (inBackground == inBackground_) return;
    inBackground_ = inBackground;
    log::Info("App in the {}", inBackground ? "background" : "foreground");
    // Components made by these calls are told at the next change.
    const std::vector<Component*> told = components_;
    for (Component* c : told) {
        // An earlier callback may have destroyed this component, so its address is looked up
        // before it is dereferenced. A null copied from the list can match another null, hence the
        // check below.
        if (std::find(components_.begin(), components_.end(), c) == components_.end()) continue;
        if (!c || !c->started_ || !c->ActiveAndEnabled()) continue;
        try {
            if (inBackground) {
                c->OnAppBackground();
            } else {
                c->OnAppForeground();
            }
        } catch (const std::exception& e) {
            ReportError(inBackground ? "Background" : "Foreground", e);
        }
    }
}

std::vector<Component*> Runtime::LiveComponents() const {
    std::vector<Component*> out;
    for (Component* c : components_) {
        if (c && !c->destroyed_) out.push_back(c);
    }
    return out;
}

void Runtime::StartPending() {
    std::vector<Component*> pending;
    for (Component* c : components_) {
        if (c && !c->started_ && c->ActiveAndEnabled()) pending.push_back(c);
    }
    // Sequence numbers are unique, so the order is total: startOrder 1 with sequence 9 runs before
    // startOrder 2 with sequence 3.
    std::stable_sort(pending.begin(), pending.end(), [](const Component* a, const Component* b) {
        return a->startOrder != b->startOrder ? a->startOrder < b->startOrder
                                              : a->sequence_ < b->sequence_;
    });
    for (Component* c : pending) {
        // An earlier Start may have destroyed or disabled this one.
        if (std::find(components_.begin(), components_.end(), c) == components_.end()) continue;
        if (c->started_ || !c->ActiveAndEnabled()) continue;
        // Set before the call, so a Start that throws is not tried again every frame.
        c->started_ = true;
        try {
            c->Start();
        } catch (const std::exception& e) {
            ReportError("Start", e);
        }
    }
}

// For a 1920x1080 reference in a 1280x1024 window, the ratios are 0.667 and 0.948. The smaller one
// wins, and the layout covers 1280x720.
void Runtime::UpdateRootCanvases() {
    for (auto& r : roots_) {
        if (!r->canvas) continue;
        const Vec2 ref = r->canvas->referenceResolution;
        // Fit the reference layout inside the window, keeping its aspect.
        r->canvas->scaleFactor = std::min(screenWidth_ / ref.x, screenHeight_ / ref.y);
    }
}

void Runtime::RunFrame(double measuredDelta) {
    inFrame_ = true;
    // Compared at the end of the frame: if a load in this frame raises the generation from 1 to 2,
    // the first-frame message waits for the next frame, which begins and ends at 2.
    const uint64_t generation = sceneGeneration_;
    SC_CHECK_THREAD(mainThread_, "Runtime::RunFrame");
    clock_.Tick(measuredDelta);
    UpdateRootCanvases();
    // Delivered before StartPending, so components created by a completion can start in this same
    // frame.
    jobs_.DeliverCompleted([this](const std::exception& e) { ReportError("Job", e); });
    StartPending();
    input_.Dispatch();

    const int steps = fixed_.Accumulate(clock_.DeltaTimeExact());
    for (int i = 0; i < steps; ++i) {
        // Indexed with the size read again each time, because FixedUpdate may add components and
        // reallocate the list.
        for (size_t k = 0; k < components_.size(); ++k) {
            Component* c = components_[k];
            if (!c || !c->started_ || !c->ActiveAndEnabled()) continue;
            try {
                c->FixedUpdate();
            } catch (const std::exception& e) {
                ReportError("FixedUpdate", e);
            }
        }
    }

    if (preUpdate) {
        try {
            preUpdate();
        } catch (const std::exception& e) {
            ReportError("Platform update", e);
        }
    }

    StartPending();
    // Components added during this loop are updated from the next frame on.
    const size_t count = components_.size();
    for (size_t k = 0; k < count; ++k) {
        Component* c = components_[k];
        if (!c || !c->started_ || !c->ActiveAndEnabled()) continue;
        try {
            c->Update();
        } catch (const std::exception& e) {
            ReportError("Update", e);
        }
    }

    routines_.ResumeWaiting();
    try {
        tweens_.Update(clock_.DeltaTime());
    } catch (const std::exception& e) {
        ReportError("Tween", e);
    }
    timers_.Advance();

    if (draw) {
        try {
            draw();
        } catch (const std::exception& e) {
            ReportError("Draw", e);
        }
    }
    // inFrame_ is still true here, so a LoadScene called while nodes are destroyed is deferred to
    // the end of this call instead of replacing the roots mid-search.
    EndOfFrame();
    inFrame_ = false;
    // The scene's first frame (set-ups, first updates and, in a window, the first drawing).
    if (generation != firstFrameLogged_ && generation == sceneGeneration_) {
        firstFrameLogged_ = generation;
        log::Info("First frame done: {}", sceneName_);
    }
}

void Runtime::EndOfFrame() {
    // Destroying a node may queue more. Each batch is swapped out first, so the vector being
    // walked never grows, and the loop runs until nothing new arrives.
    while (!destroyQueue_.empty()) {
        std::vector<Node*> queue;
        queue.swap(destroyQueue_);
        for (Node* n : queue) {
            // A node inside an already removed subtree is gone with it.
            bool alive = false;
            for (auto& r : roots_) {
                if (r.get() == n) alive = true;
            }
            if (!alive) {
                // Searches the tree by address alone: the queued pointer may dangle, so it is not
                // dereferenced until found.
                std::vector<Node*> stack;
                for (auto& r : roots_) stack.push_back(r.get());
                while (!stack.empty() && !alive) {
                    Node* cur = stack.back();
                    stack.pop_back();
                    for (auto& ch : cur->Children()) {
                        if (ch.get() == n) {
                            alive = true;
                            break;
                        }
                        stack.push_back(ch.get());
                    }
                }
            }
            if (alive) n->DestroyNow();
        }
    }
    // No loop over the list is running at this point of the frame. Slots nulled by the scene load
    // below stay until the next frame ends.
    components_.erase(std::remove(components_.begin(), components_.end(), nullptr),
                      components_.end());
    if (!pendingScene_.empty()) {
        std::string name;
        // Emptied before loading, so a LoadScene made by the scene's builder is kept for the end
        // of the next frame.
        name.swap(pendingScene_);
        DoLoadScene(name);
    }
}

}  // namespace sc
