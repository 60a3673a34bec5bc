// SPDX-License-Identifier: Apache-2.0
#pragma once
// Runtime: the engine's explicit context. It owns the clock, the tween engine, the routine and
// timer schedulers, the input system, the UI element manager, the scene roots and every component,
// and runs one frame in this order:
//   1. the clock ticks (virtual: exactly 1/60 s)
//   2. completions of jobs that ended, and calls posted from other threads, run (`Jobs()`)
//   3. first-frame set-ups of components not yet started (see below)
//   4. queued input events are dispatched (press, drag, click, wheel, back key)
//   5. fixed steps run for the accumulated time (FixedUpdate)
//   6. platform work (`preUpdate`: video frame uploads, audio in headless runs)
//   7. first-frame set-ups again (components created by input handlers), then every Update
//   8. waiting routines resume
//   9. tweens advance, then timed calls run
//  10. the frame is drawn (canvas sorting order, then tree order)
//  11. end of frame: destroyed nodes are removed, a requested scene is loaded
// First-frame set-ups run in startOrder, then creation order, once per component, the first frame
// its node is active; all components of a newly built scene are created before any of them starts.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/ThreadCheck.h"
#include "engine/input/EventSystem.h"
#include "engine/jobs/JobPool.h"
#include "engine/reflect/Reflectable.h"
#include "engine/routine/RoutineScheduler.h"
#include "engine/routine/TimerScheduler.h"
#include "engine/scene/Node.h"
#include "engine/time/Clock.h"
#include "engine/tween/TweenManager.h"
#include "engine/widgets/UIElementManager.h"

namespace sc {

class IRenderer;
class Component;
class SceneRenderer;

struct RuntimeOptions {
    TimeSource timeSource = TimeSource::Virtual;
    double fixedStep = 0.02;
    int screenWidth = 1920;
    int screenHeight = 1080;
};

class Runtime {
public:
    explicit Runtime(RuntimeOptions options = {}, IRenderer* renderer = nullptr);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    Clock& GetClock() { return clock_; }
    double Time() const { return clock_.Time(); }
    TweenManager& Tweens() { return tweens_; }
    RoutineScheduler& Routines() { return routines_; }
    TimerScheduler& Timers() { return timers_; }
    EventSystem& Input() { return input_; }
    UIElementManager& UI() { return ui_; }
    IRenderer* Renderer() const { return renderer_; }
    FixedStepper& Fixed() { return fixed_; }
    // The worker pool for work off the main thread; its completions run at step 2 of a frame.
    JobPool& Jobs() { return jobs_; }
    // The thread that created the runtime, which owns its tree, tweens and UI elements.
    const ThreadOwner& MainThread() const { return mainThread_; }

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    void SetScreenSize(int w, int h);

    // Scenes: a scene is built by a function that creates its root nodes and components.
    void RegisterScene(std::string name, std::function<void(Runtime&)> build);
    // Replaces the current scene. Inside a frame it happens at the end of the frame.
    void LoadScene(const std::string& name);
    const std::string& SceneName() const { return sceneName_; }
    bool HasScene(const std::string& name) const { return sceneFactories_.count(name) > 0; }

    Node& CreateRoot(std::string name);
    const std::vector<std::unique_ptr<Node>>& Roots() const { return roots_; }
    // The first root named `name`, or null.
    Node* FindRoot(std::string_view name) const;

    // Runs one frame; `measuredDelta` is used with the real time source only.
    void RunFrame(double measuredDelta = 0);
    bool InFrame() const { return inFrame_; }

    // Platform work run each frame before the components' updates (step 6).
    std::function<void()> preUpdate;
    // Draws the frame (step 10); null in tests without a renderer.
    std::function<void()> draw;

    // Path roots for automation: "SoundCardDeck", "Deck", ... (the first registration wins).
    void RegisterPathRoot(const std::string& name, const Reflectable* object);
    void UnregisterPathRoot(const Reflectable* object);
    const Reflectable* PathRoot(std::string_view name) const;

    // Whether the user has left the app; set by the input system's dispatch, which then calls
    // OnAppBackground or OnAppForeground on every started, active component.
    bool InBackground() const { return inBackground_; }
    void SetInBackground(bool inBackground);

    // Ends the application after the current frame.
    void RequestQuit() { quitRequested_ = true; }
    bool QuitRequested() const { return quitRequested_; }

    // The event or update boundary: logs an exception that stopped one operation.
    void ReportError(const char* where, const std::exception& e);

    // Components in creation order (for tests and the draw pass).
    std::vector<Component*> LiveComponents() const;

private:
    friend class Node;
    void RegisterComponent(Component& c, const char* typeName);
    void UnregisterComponent(Component& c);
    void QueueDestroy(Node& n);
    std::unique_ptr<Node> TakeRoot(Node& n);
    void StartPending();
    void EndOfFrame();
    void DoLoadScene(const std::string& name);
    void UpdateRootCanvases();

    Clock clock_;
    FixedStepper fixed_;
    TweenManager tweens_;
    RoutineScheduler routines_;
    TimerScheduler timers_;
    EventSystem input_;
    UIElementManager ui_;
    IRenderer* renderer_;
    int screenWidth_;
    int screenHeight_;

    std::vector<std::unique_ptr<Node>> roots_;
    std::vector<Component*> components_;  // null entries are removed at the end of a frame
    uint64_t nextSequence_ = 1;
    std::vector<Node*> destroyQueue_;
    std::map<std::string, std::function<void(Runtime&)>> sceneFactories_;
    uint64_t sceneGeneration_ = 0;   // scenes loaded so far
    uint64_t firstFrameLogged_ = 0;  // the generation whose first frame was last reported
    std::string sceneName_;
    std::string pendingScene_;
    bool inFrame_ = false;
    bool quitRequested_ = false;
    bool inBackground_ = false;
    std::map<std::string, const Reflectable*, std::less<>> pathRoots_;
    ThreadOwner mainThread_;
    // Last: destroyed first, after the tree, so that no task outlives what the runtime owns.
    JobPool jobs_;
};

}  // namespace sc
