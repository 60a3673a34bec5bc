// SPDX-License-Identifier: Apache-2.0
// Debug and sanitizer builds stop a program that touches the UI tree, tweens or UI elements off
// the main thread, naming the entry point; a release build has no checks to test.

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "base/ThreadCheck.h"
#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/widgets/UIElement.h"

namespace sc {
namespace {

[[maybe_unused]] void OnAnotherThread(const std::function<void()>& fn) {
    std::thread(fn).join();
}

TEST(MainThreadChecks, TreeTweenAndUiElementEntryPointsStopOffTheMainThread) {
#ifndef SC_THREAD_CHECKS_ON
    GTEST_SKIP() << "release build: the checks are compiled out";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Runtime rt;
    Node& root = rt.CreateRoot("root");
    root.AddCanvasGroup();
    root.AddComponent<UIElement>("Screen");
    EXPECT_DEATH(OnAnotherThread([&] { root.CreateChild("child"); }),
                 "Node::CreateChild called off the main thread");
    EXPECT_DEATH(OnAnotherThread([&] { root.SetActive(false); }), "Node::SetActive");
    EXPECT_DEATH(OnAnotherThread([&] { rt.Tweens().Fade(*root.canvasGroup, 0, 1); }),
                 "TweenManager: making a tween");
    EXPECT_DEATH(OnAnotherThread([&] { rt.Tweens().Kill(&root); }), "TweenManager");
    EXPECT_DEATH(OnAnotherThread([&] { rt.UI().Show("Screen"); }), "UIElementManager::Show");
    // The same calls on the main thread are fine.
    root.CreateChild("child");
    rt.Tweens().Fade(*root.canvasGroup, 0, 1);
    rt.UI().Show("Screen");
    rt.RunFrame();
#endif
}

}  // namespace
}  // namespace sc
