// SPDX-License-Identifier: Apache-2.0
// Tween engine: one TweenManager::Update with 10,000 running tweens on 1,000 nodes (a mix of local
// y moves, image fades and scales). The per-update median is the figure to watch; the aim is well
// under a millisecond, with no allocation per update.

#include <benchmark/benchmark.h>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"
#include "engine/tween/TweenManager.h"

namespace sc {
namespace {

void BM_TweenUpdate10kOn1kNodes(benchmark::State& state) {
    constexpr int kNodes = 1000;
    constexpr int kTweensPerNode = 10;
    Runtime runtime;
    TweenManager tweens;
    Node& root = runtime.CreateRoot("root");
    for (int i = 0; i < kNodes; ++i) {
        Node& node = root.CreateChild("node");
        Image& image = node.AddImage();
        for (int k = 0; k < kTweensPerNode; ++k) {
            // Endless yoyo passes of differing lengths: every tween keeps running, and pass ends
            // fall now and then as they would in a real scene.
            const float duration =
                0.5f + 0.013f * static_cast<float>((i * kTweensPerNode + k) % 150);
            TweenRef ref;
            switch (k % 3) {
                case 0:
                    ref = tweens.LocalMoveY(node, 200, duration);
                    break;
                case 1:
                    ref = tweens.Fade(image, 0, duration);
                    break;
                default:
                    ref = tweens.Scale(node, 1.2f, duration);
                    break;
            }
            ref.SetLoops(-1, LoopType::Yoyo).SetEase(k % 2 ? Ease::InOutSine : Ease::Default);
        }
    }
    tweens.Update(1 / 60.0f);  // every tween has started
    for (auto _ : state) {
        tweens.Update(1 / 60.0f);
    }
    state.counters["tweens"] = static_cast<double>(tweens.ActiveCount());
}
BENCHMARK(BM_TweenUpdate10kOn1kNodes)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace sc
