// SPDX-License-Identifier: Apache-2.0
// One frame of the engine: 1,000 nodes under a canvas with 10,000 running tweens (moves, fades,
// scales, colours), no drawing. Compare with the 16.7 ms frame budget.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/Node.h"
#include "engine/scene/Runtime.h"

namespace sc {
namespace {

// Measures a whole runtime frame under a steady animation load. It first builds the nodes, then
// attaches the tweens in a second pass, runs one frame untimed and times the frames after it. The
// node count and the tweens per node come from the benchmark's arguments.
void BM_EngineFrame(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    const int tweensPerNode = static_cast<int>(state.range(1));
    Runtime rt;
    Node& canvas = rt.CreateRoot("canvas");
    canvas.AddCanvas();
    std::vector<Node*> all;
    for (int i = 0; i < nodes; ++i) {
        Node& n = canvas.CreateChild("n" + std::to_string(i));
        n.SetSize(40, 40);
        // The fade and colour tweens below dereference the node's image and text, so both must be
        // added before the tweens are made.
        n.AddImage();
        n.AddText().SetText("x");
        all.push_back(&n);
    }
    TweenManager& tw = rt.Tweens();
    for (int i = 0; i < nodes; ++i) {
        Node& n = *all[i];
        for (int k = 0; k < tweensPerNode; ++k) {
            // With 10 tweens per node each kind comes up twice: k = 0 and k = 5 both move Y, with
            // 2.0 and 2.5 as the last argument.
            switch (k % 5) {
                case 0:
                    tw.LocalMoveY(n, 300, 2.0f + k * 0.1f).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 1:
                    tw.Fade(*n.image, 0.2f, 1.5f).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 2:
                    tw.Scale(n, 1.3f, 1.0f).SetLoops(-1, LoopType::Yoyo);
                    break;
                case 3:
                    tw.Color(*n.text, Color{1, 0, 0, 1}, 0.8f).SetLoops(-1, LoopType::Restart);
                    break;
                default:
                    tw.LocalMoveX(n, -200, 3.0f)
                        .SetEase(Ease::InOutSine)
                        .SetLoops(-1, LoopType::Yoyo);
                    break;
            }
        }
    }
    // Keeps the first frame after set-up out of the timing.
    rt.RunFrame();
    for (auto _ : state) rt.RunFrame();
    state.counters["tweens"] = static_cast<double>(tw.ActiveCount());
}
BENCHMARK(BM_EngineFrame)->Args({1000, 10})->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sc
