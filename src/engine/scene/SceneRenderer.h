#pragma once
// SceneRenderer: the draw pass. Draws every active node of the runtime's tree through the renderer
// port in drawing order (canvas sorting order, then tree order): images (with their sprite, colour,
// canvas-group alpha and button tints), raw images and text labels (rasterised once per text, size
// and wrap width, then cached on the label).

#include <string>

#include "engine/math/Types.h"

namespace sc {

class Runtime;
class IRenderer;
class Node;

class SceneRenderer {
public:
    SceneRenderer(Runtime& runtime, IRenderer& renderer) : runtime_(runtime), renderer_(renderer) {}
    // Draws one frame; with a path, also writes it as a PNG before showing it.
    void Draw(const std::string* screenshotPath = nullptr);

    Color clearColor{0.98f, 0.95f, 0.88f, 1};

private:
    void DrawNode(const Node& n);
    Runtime& runtime_;
    IRenderer& renderer_;
};

}  // namespace sc
