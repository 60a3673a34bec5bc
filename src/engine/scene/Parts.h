// SPDX-License-Identifier: Apache-2.0
#pragma once
// The parts a node may carry: image, text label, raw image, canvas, canvas group, button, slider.
// Parts are plain data read by the draw pass and the hit test; each is its own tween target.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/Lifetime.h"
#include "base/Types.h"

namespace sc {

class ITexture;
struct Sprite;

// The atlas behind a sprite, when it may drop the pictures of pages nobody draws to save memory
// (SpriteAtlas): the draw pass reports every sprite it draws, in numbered passes, which keeps the
// sprite's page and makes its texture again if it had been dropped.
class SpritePageSource {
public:
    virtual ~SpritePageSource() = default;
    virtual void Drawn(const Sprite& sprite, uint64_t pass) = 0;
};

// A named rectangle of an atlas page.
struct Sprite {
    std::string name;
    std::shared_ptr<ITexture> texture;
    RectF rect;  // in texture pixels, from the page's top-left
    // Set by an atlas whose pages may be dropped; the page the sprite lies on.
    std::weak_ptr<SpritePageSource> source{};
    size_t page{0};
};

// The border of a sprite that keeps its shape when the image is stretched (nine-slice), as
// fractions of the sprite's width and height.
struct SliceBorder {
    float left = 0, bottom = 0, right = 0, top = 0;
    constexpr bool Any() const { return left > 0 || bottom > 0 || right > 0 || top > 0; }
    constexpr bool operator==(const SliceBorder&) const = default;
};

class Image : public Lifetime {
public:
    std::shared_ptr<const Sprite> sprite;  // null draws a plain colour rectangle
    Color color = Color::White();
    bool raycastTarget = true;
    bool preserveAspect = false;
    // With a border, the sprite's corners and edges are drawn as the sprite scaled evenly to fit
    // the node (so a panel's rounded corners and its title band keep their shape on any panel
    // size) and only the middle stretches. None: the whole sprite stretches.
    SliceBorder slice;
};

// How a raw image's texture fills its node: stretched to the node's shape, or covering it with its
// own shape, centred, with what sticks out cropped.
enum class ImageFit { Stretch, Cover };

enum class TextAlign { Left, Center, Right };

class Text : public Lifetime {
public:
    void SetText(std::string value) { text_ = std::move(value); }
    const std::string& GetText() const { return text_; }

    Color color = Color::White();
    float fontSize = 48;  // layout units
    bool bold = true;
    TextAlign align = TextAlign::Center;
    bool wrap = true;
    bool raycastTarget = false;
    // The glyphs are drawn in `ink` with an optional outline, then tinted by `color`: a white
    // colour shows them as they are, and fading `color` fades both.
    Color ink = Color::White();
    float outline = 0;  // layout units
    Color outlineColor = Color::White();

    // Rasterised texture cache, owned by the draw pass.
    struct Cache {
        std::string text;
        float pixelSize = 0;   // asked for
        float fittedSize = 0;  // rasterised at, to fit the box
        int wrapWidth = 0;
        int boxWidth = 0, boxHeight = 0;
        bool bold = false;
        Color ink;
        int outline = 0;
        Color outlineColor;
        std::shared_ptr<ITexture> texture;
    };
    mutable Cache cache;

private:
    std::string text_;
};

class RawImage : public Lifetime {
public:
    std::shared_ptr<ITexture> texture;
    Color color = Color::White();
    bool raycastTarget = false;
    ImageFit fit = ImageFit::Stretch;
};

// A canvas draws its subtree in its own sorting bucket. A root canvas also maps the reference
// layout to the window with its scale factor.
class Canvas : public Lifetime {
public:
    int sortingOrder = 0;
    bool overrideSorting = true;
    Vec2 referenceResolution{1920, 1080};
    float scaleFactor = 1;  // set for root canvases by the runtime each frame
};

class CanvasGroup : public Lifetime {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
};

class Button : public Lifetime {
public:
    bool interactable = true;
    std::function<void()> onClick;
    // Tints applied to the node's image while the button cannot be pressed or is held down.
    Color disabledTint{0.6f, 0.6f, 0.6f, 0.6f};
    Color pressedTint{0.85f, 0.85f, 0.85f, 1};
    bool pressed = false;  // set by the input system while held
};

// Display-only slider: a fill child whose width follows value between minValue and maxValue.
class Slider : public Lifetime {
public:
    float minValue = 0;
    float maxValue = 1;
    float value = 0;
    float Normalized() const {
        return maxValue > minValue ? (value - minValue) / (maxValue - minValue) : 0.0f;
    }
};

}  // namespace sc
