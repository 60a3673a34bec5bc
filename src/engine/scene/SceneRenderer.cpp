#include "engine/scene/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/input/EventSystem.h"
#include "engine/scene/Runtime.h"
#include "platform/Renderer.h"

namespace sc {
namespace {

Color Tinted(Color c, Color tint, float alpha) {
    return {c.r * tint.r, c.g * tint.g, c.b * tint.b, c.a * tint.a * alpha};
}

// The screen rectangle the node is clipped to, if any.
std::optional<RectF> ClipRectFor(const Node& n) {
    bool any = false;
    float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (const Node* p = n.Parent(); p; p = p->Parent()) {
        if (!p->clipsChildren) continue;
        Vec2 c[4];
        p->WorldCorners(c);
        float ax0 = c[0].x, ay0 = c[0].y, ax1 = c[0].x, ay1 = c[0].y;
        for (const auto& v : c) {
            ax0 = std::min(ax0, v.x), ay0 = std::min(ay0, v.y);
            ax1 = std::max(ax1, v.x), ay1 = std::max(ay1, v.y);
        }
        if (!any) {
            x0 = ax0, y0 = ay0, x1 = ax1, y1 = ay1;
            any = true;
        } else {
            x0 = std::max(x0, ax0), y0 = std::max(y0, ay0);
            x1 = std::min(x1, ax1), y1 = std::min(y1, ay1);
        }
    }
    if (!any) return std::nullopt;
    return RectF{x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

void UpdateSliderFill(const Node& n) {
    if (!n.slider) return;
    if (Node* fill = n.Find("Fill"))
        fill->anchorMax.x = std::clamp(n.slider->Normalized(), 0.0f, 1.0f);
}

}  // namespace

void SceneRenderer::Draw(const std::string* screenshotPath) {
    renderer_.BeginFrame(clearColor);
    std::optional<RectF> currentClip;
    renderer_.SetClip({});
    for (const Node* n : CollectDrawOrder(runtime_)) {
        if (!n->ActiveInHierarchy()) continue;
        const std::optional<RectF> clip = ClipRectFor(*n);
        if (clip != currentClip) {
            renderer_.SetClip(clip.value_or(RectF{}));
            currentClip = clip;
        }
        if (clip && (clip->w <= 0 || clip->h <= 0)) continue;  // clipped away entirely
        DrawNode(*n);
    }
    renderer_.SetClip({});
    if (screenshotPath) renderer_.SaveScreenshot(*screenshotPath);
    renderer_.EndFrame();
}

void SceneRenderer::DrawNode(const Node& n) {
    const float alpha = n.GroupAlpha();
    if (alpha <= 0.001f) return;
    UpdateSliderFill(n);
    Vec2 corners[4];
    n.WorldCorners(corners);

    if (n.image) {
        Color tint = Color::White();
        if (n.button) {
            if (!EventSystem::IsClickable(n))
                tint = n.button->disabledTint;
            else if (n.button->pressed)
                tint = n.button->pressedTint;
        }
        const Color c = Tinted(n.image->color, tint, alpha);
        if (c.a > 0.001f) {
            if (n.image->sprite && n.image->sprite->texture) {
                renderer_.DrawQuad(n.image->sprite->texture.get(), n.image->sprite->rect, corners,
                                   c);
            } else if (!n.image->sprite) {
                renderer_.DrawQuad(nullptr, {}, corners, c);
            }
        }
    }
    if (n.rawImage && n.rawImage->texture) {
        const Color c = Tinted(n.rawImage->color, Color::White(), alpha);
        if (c.a > 0.001f) {
            const auto& t = *n.rawImage->texture;
            renderer_.DrawQuad(
                &t, {0, 0, static_cast<float>(t.Width()), static_cast<float>(t.Height())}, corners,
                c);
        }
    }
    if (n.text && !n.text->GetText().empty()) {
        const Text& label = *n.text;
        const Affine m = n.LocalToWorld();
        const float sy = std::hypot(m.c, m.d);
        if (sy < 1e-4f) return;
        const Vec2 size = n.RectSize();
        const float pixelSize = std::max(4.0f, std::round(label.fontSize * sy));
        const int boxWidth = static_cast<int>(size.x * sy),
                  boxHeight = static_cast<int>(size.y * sy);
        auto& cache = label.cache;
        const int outline = static_cast<int>(std::lround(label.outline * sy));
        // The outline goes round the lines, inside the box.
        const int wrapWidth = label.wrap ? std::max(1, boxWidth - 2 * outline) : 0;
        if (!cache.texture || cache.text != label.GetText() || cache.pixelSize != pixelSize ||
            cache.wrapWidth != wrapWidth || cache.boxWidth != boxWidth ||
            cache.boxHeight != boxHeight || cache.bold != label.bold || !(cache.ink == label.ink) ||
            cache.outline != outline || !(cache.outlineColor == label.outlineColor)) {
            cache.text = label.GetText();
            cache.pixelSize = pixelSize;
            cache.wrapWidth = wrapWidth;
            cache.boxWidth = boxWidth;
            cache.boxHeight = boxHeight;
            cache.bold = label.bold;
            cache.ink = label.ink;
            cache.outline = outline;
            cache.outlineColor = label.outlineColor;
            cache.texture =
                RenderFitted(label, pixelSize, outline, wrapWidth, static_cast<float>(boxWidth),
                             static_cast<float>(boxHeight));
        }
        if (!cache.texture) return;
        float w = cache.texture->Width() / sy, h = cache.texture->Height() / sy;
        // What does not fit even at the smallest size is drawn scaled down into the box.
        if (size.x > 0 && size.y > 0) {
            const float k = std::min({1.0f, size.x / w, size.y / h});
            w *= k;
            h *= k;
        }
        const float left = -size.x * n.pivot.x, bottom = -size.y * n.pivot.y;
        float x0 = left + (size.x - w) / 2;
        if (label.align == TextAlign::Left) x0 = left;
        if (label.align == TextAlign::Right) x0 = left + size.x - w;
        const float y0 = bottom + (size.y - h) / 2;
        const Vec2 q[4] = {m.Apply({x0, y0}), m.Apply({x0 + w, y0}), m.Apply({x0 + w, y0 + h}),
                           m.Apply({x0, y0 + h})};
        const Color c = Tinted(label.color, Color::White(), alpha);
        if (c.a > 0.001f) {
            renderer_.DrawQuad(cache.texture.get(),
                               {0, 0, static_cast<float>(cache.texture->Width()),
                                static_cast<float>(cache.texture->Height())},
                               q, c);
        }
    }
}

std::shared_ptr<ITexture> SceneRenderer::RenderFitted(const Text& label, float pixelSize,
                                                      int outline, int wrapWidth, float boxWidth,
                                                      float boxHeight) {
    constexpr float kSmallest = 8;  // pixels: below this a label is not read, only seen
    constexpr int kAttempts = 8;
    float size = pixelSize;
    for (int attempt = 1;; ++attempt) {
        const LineAlign lines = label.align == TextAlign::Left    ? LineAlign::Left
                                : label.align == TextAlign::Right ? LineAlign::Right
                                                                  : LineAlign::Centre;
        std::shared_ptr<ITexture> texture = renderer_.RenderText(
            label.GetText(), {size, label.bold, label.ink, outline, label.outlineColor, lines},
            wrapWidth);
        label.cache.fittedSize = size;
        if (!texture || boxWidth <= 0 || boxHeight <= 0) return texture;
        const float byWidth = boxWidth / static_cast<float>(texture->Width());
        const float byHeight = boxHeight / static_cast<float>(texture->Height());
        if ((byWidth >= 1 && byHeight >= 1) || size <= kSmallest || attempt == kAttempts)
            return texture;
        // Wrapped text loses lines as well as height when it shrinks (its area goes with the size
        // squared); a word wider than the box only gets narrower.
        const float guess = std::min(byWidth, wrapWidth > 0 ? std::sqrt(byHeight) : byHeight);
        size = std::max(kSmallest, std::floor(size * std::clamp(guess, 0.5f, 0.95f)));
    }
}

}  // namespace sc
