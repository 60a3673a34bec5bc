#pragma once
// SceneRenderer: the draw pass. Draws every active node of the runtime's tree through the renderer
// port in drawing order (canvas sorting order, then tree order): images (with their sprite, colour,
// canvas-group alpha and button tints), raw images and text labels (rasterised once per text, size
// and box, then cached on the label). A label's text fits its box: it wraps at the box's width,
// then shrinks until it fits the box's height (and a word too long for a line, its width).

#include <memory>
#include <string>

#include "engine/math/Types.h"

namespace sc {

class Runtime;
class IRenderer;
class ITexture;
class Node;
class Text;

class SceneRenderer {
public:
    SceneRenderer(Runtime& runtime, IRenderer& renderer) : runtime_(runtime), renderer_(renderer) {}
    // Draws one frame; with a path, also writes it as a PNG before showing it.
    void Draw(const std::string* screenshotPath = nullptr);

    Color clearColor{0.98f, 0.95f, 0.88f, 1};

private:
    void DrawNode(const Node& n);
    // The label's text rasterised at `pixelSize` or, when that overflows the box (pixels; none
    // when not positive), at the largest smaller size found to fit.
    std::shared_ptr<ITexture> RenderFitted(const Text& label, float pixelSize, int outline,
                                           int wrapWidth, float boxWidth, float boxHeight);
    Runtime& runtime_;
    IRenderer& renderer_;
};

}  // namespace sc
