// SPDX-License-Identifier: Apache-2.0
#pragma once
// SceneRenderer: the draw pass. Draws every active node of the runtime's tree through the renderer
// port in drawing order (canvas sorting order, then tree order): images (with their sprite, colour,
// canvas-group alpha and button tints), raw images and text labels (rasterised once per text, size
// and box, then cached on the label). A label's text fits its box: it wraps at the box's width,
// then shrinks until it fits the box's height (and a word too long for a line, its width).
//
// A frame is first collected as a list of renderer calls (clips and quads, with the textures and
// the version of their pixels). When the list is the one already on screen, nothing is drawn or
// presented: an idle screen costs the tree walk only. Anything that changes what is seen (a node
// moved, faded or tinted, a text or sprite changed, a texture's pixels updated, the window's size)
// changes the list, and the frame is drawn.
//
// When a drawn frame begins as the one before it did (a still background under moving
// particles), and that start covers the screen twice over, the renderer is asked to keep the
// picture of it (IRenderer::KeepFrameStart); later frames that begin the same way start from the
// kept picture and draw only the rest, pixel for pixel as if drawn whole.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Types.h"

namespace sc {

class Runtime;
class IRenderer;
class ITexture;
class Node;
class Text;

// What a frame draws, for automation and the screen measures: leaving the texts out shows what is
// behind them, and drawing one node's subtree alone shows its own pixels.
struct DrawOptions {
    bool texts = true;
    const Node* only = nullptr;  // set: only this node and the nodes below it are drawn
};

// One part of a drawn frame, in drawing order.
struct DrawnPart {
    enum class Kind { Image, RawImage, Text };
    const Node* node = nullptr;
    Kind kind = Kind::Image;
    Vec2 corners[4];  // the quad drawn (the whole image, or the text's glyphs), screen pixels, y up
    Color color;      // as drawn, the canvas groups' alpha included
    // Texts: the size the glyphs were rasterised at (pixels, after fitting the box) and their
    // outline (pixels).
    float pixelSize = 0;
    int outline = 0;
    // Raw images: the rectangle of the texture drawn (texture pixels) and the texture's size.
    RectF source;
    Vec2 textureSize;
};

class SceneRenderer {
public:
    SceneRenderer(Runtime& runtime, IRenderer& renderer) : runtime_(runtime), renderer_(renderer) {}
    // Draws and shows one frame unless it is the one on screen; with a path it always draws, and
    // writes the frame as a PNG before showing it. Returns whether it drew.
    bool Draw(const std::string* screenshotPath = nullptr, const DrawOptions& options = {});
    // The parts the current frame draws, in drawing order (nothing is drawn).
    std::vector<DrawnPart> Describe();
    // The next Draw draws even when nothing changed (the window lost its pixels).
    void RequestRedraw() { redrawRequested_ = true; }

    uint64_t FramesDrawn() const { return framesDrawn_; }
    uint64_t FramesSkipped() const { return framesSkipped_; }
    // Drawn frames that began with a kept picture.
    uint64_t FramesFromKept() const { return framesFromKept_; }

    Color clearColor{0.98f, 0.95f, 0.88f, 1};

private:
    // One renderer call: a clip rectangle (empty clears it) or a quad.
    struct Command {
        bool isClip = false;
        RectF rect;  // the clip, or the quad's source rectangle
        std::shared_ptr<ITexture> texture;
        uint64_t textureVersion = 0;
        Vec2 corners[4];
        Color tint;
        bool operator==(const Command& other) const;
    };
    // What a frame is drawn onto: the clear colour and the output's size.
    struct Surface {
        Color clear;
        int width = 0;
        int height = 0;
        bool operator==(const Surface&) const = default;
    };
    // Collects the frame into commands_, and its parts into `parts` when given.
    void Collect(const DrawOptions& options, std::vector<DrawnPart>* parts);
    void CollectNode(const Node& n, const DrawOptions& options);
    void CollectImage(const Node& n, const Vec2 corners[4], float alpha);
    // The label's text rasterised at `pixelSize` or, when that overflows the box (pixels; none
    // when not positive), at the largest smaller size found to fit.
    std::shared_ptr<ITexture> RenderFitted(const Text& label, float pixelSize, int outline,
                                           int wrapWidth, float boxWidth, float boxHeight);
    void AddQuad(const std::shared_ptr<ITexture>& texture, RectF src, const Vec2 corners[4],
                 Color tint);
    // Notes a part of the frame when Describe asked for them.
    void AddPart(const Node& n, DrawnPart::Kind kind, const Vec2 corners[4], Color color,
                 float pixelSize = 0, int outline = 0);
    // Draws shown_, whose first `unchanged` calls are those of the frame drawn before it.
    void Replay(const std::string* screenshotPath, size_t unchanged);
    // Whether keeping the picture of the first `count` calls of shown_ pays for its copy.
    bool WorthKeeping(size_t count) const;

    Runtime& runtime_;
    IRenderer& renderer_;
    std::vector<Command> commands_;            // the frame being collected
    std::vector<DrawnPart>* parts_ = nullptr;  // the parts being noted, while Describe runs
    std::vector<Command> shown_;               // the frame on screen; holds its textures
    Surface shownSurface_;
    bool drawnOnce_ = false;
    bool redrawRequested_ = false;
    uint64_t pass_ = 0;  // frames collected, for the atlases' pages in use
    // How many calls the renderer's kept picture holds: always the start of shown_, which holds
    // their textures (so none of them is taken for a later texture at its address).
    size_t keptCalls_ = 0;
    uint64_t framesFromKept_ = 0;
    uint64_t framesDrawn_ = 0;
    uint64_t framesSkipped_ = 0;
};

}  // namespace sc
