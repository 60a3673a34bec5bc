// SPDX-License-Identifier: Apache-2.0
#include "engine/scene/SceneRenderer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/input/EventSystem.h"
#include "engine/scene/Runtime.h"
#include "ports/Renderer.h"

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

bool SceneRenderer::Command::operator==(const Command& o) const {
    if (isClip != o.isClip || !(rect == o.rect)) return false;
    if (isClip) return true;
    if (texture != o.texture || textureVersion != o.textureVersion || !(tint == o.tint))
        return false;
    for (int i = 0; i < 4; ++i) {
        if (!(corners[i] == o.corners[i])) return false;
    }
    return true;
}

bool SceneRenderer::Draw(const std::string* screenshotPath, const DrawOptions& options) {
    Collect(options, nullptr);
    const Surface surface{clearColor, renderer_.OutputWidth(), renderer_.OutputHeight()};
    // How far this frame begins as the one on screen did: one walk answers both whether the
    // frame is the one on screen and where it first differs.
    const bool sameSurface = drawnOnce_ && surface == shownSurface_;
    size_t unchanged = 0;
    if (sameSurface) {
        unchanged = static_cast<size_t>(
            std::mismatch(commands_.begin(), commands_.end(), shown_.begin(), shown_.end()).first -
            commands_.begin());
    }
    const bool same = sameSurface && unchanged == commands_.size() && unchanged == shown_.size();
    if (same && !redrawRequested_ && !screenshotPath) {
        ++framesSkipped_;
        return false;
    }
    // Kept until the next frame is drawn: the textures on screen stay alive, so a texture made
    // later at the same address is never taken for one already shown.
    shown_.swap(commands_);
    shownSurface_ = surface;
    drawnOnce_ = true;
    redrawRequested_ = false;
    ++framesDrawn_;
    Replay(screenshotPath, unchanged);
    return true;
}

bool SceneRenderer::WorthKeeping(size_t count) const {
    // The kept picture costs one copy of the screen a frame; the clear and the quads it replaces
    // must write more than that.
    const double screen = static_cast<double>(shownSurface_.width) * shownSurface_.height;
    if (screen <= 0) return false;
    double area = screen;  // the clear
    for (size_t i = 0; i < count; ++i) {
        const Command& c = shown_[i];
        if (c.isClip) continue;
        const Vec2* p = c.corners;
        const double twice =
            (p[0].x * p[1].y - p[1].x * p[0].y) + (p[1].x * p[2].y - p[2].x * p[1].y) +
            (p[2].x * p[3].y - p[3].x * p[2].y) + (p[3].x * p[0].y - p[0].x * p[3].y);
        area += std::min(std::abs(twice) / 2, screen);
    }
    return area >= 2 * screen;
}

std::vector<DrawnPart> SceneRenderer::Describe() {
    std::vector<DrawnPart> parts;
    Collect({}, &parts);
    commands_.clear();
    return parts;
}

void SceneRenderer::Collect(const DrawOptions& options, std::vector<DrawnPart>* parts) {
    ++pass_;
    commands_.clear();
    parts_ = parts;
    std::optional<RectF> currentClip;
    const auto setClip = [&](RectF r) {
        Command c;
        c.isClip = true;
        c.rect = r;
        commands_.push_back(std::move(c));
    };
    setClip({});
    for (const Node* n : CollectDrawOrder(runtime_)) {
        if (!n->ActiveInHierarchy()) continue;
        const std::optional<RectF> clip = ClipRectFor(*n);
        if (clip != currentClip) {
            setClip(clip.value_or(RectF{}));
            currentClip = clip;
        }
        if (clip && (clip->w <= 0 || clip->h <= 0)) continue;  // clipped away entirely
        CollectNode(*n, options);
    }
    setClip({});
    parts_ = nullptr;
}

void SceneRenderer::AddPart(const Node& n, DrawnPart::Kind kind, const Vec2 corners[4], Color color,
                            float pixelSize, int outline) {
    if (!parts_) return;
    DrawnPart part;
    part.node = &n;
    part.kind = kind;
    for (int i = 0; i < 4; ++i) part.corners[i] = corners[i];
    part.color = color;
    part.pixelSize = pixelSize;
    part.outline = outline;
    parts_->push_back(part);
}

void SceneRenderer::AddQuad(const std::shared_ptr<ITexture>& texture, RectF src,
                            const Vec2 corners[4], Color tint) {
    Command c;
    c.rect = src;
    c.texture = texture;
    if (texture) {
        // A picture waiting for its upload (a clip's newest) is uploaded now that it is drawn.
        texture->PrepareToDraw();
        c.textureVersion = texture->ContentVersion();
    }
    for (int i = 0; i < 4; ++i) c.corners[i] = corners[i];
    c.tint = tint;
    commands_.push_back(std::move(c));
}

void SceneRenderer::Replay(const std::string* screenshotPath, size_t unchanged) {
    size_t from = 0;
    // The kept calls are always the start of the frame drawn last (taken from it, or that frame
    // began with them), on its surface: they fit when this frame begins as that one for as long.
    const bool keptFits = keptCalls_ > 0 && keptCalls_ <= unchanged;
    if (keptFits && renderer_.BeginFrameFromKept()) {
        from = keptCalls_;
        ++framesFromKept_;
        // The clip in force where the kept calls end.
        for (size_t i = from; i-- > 0;) {
            if (shown_[i].isClip) {
                renderer_.SetClip(shown_[i].rect);
                break;
            }
        }
    } else {
        keptCalls_ = 0;
        renderer_.BeginFrame(clearColor);
    }
    // This frame begins as the last one did: keep that start for the frames that follow.
    const size_t keepAt = from == 0 && unchanged > 0 && WorthKeeping(unchanged) ? unchanged : 0;
    for (size_t i = from; i < shown_.size(); ++i) {
        if (i == keepAt && keepAt > 0 && renderer_.KeepFrameStart()) keptCalls_ = keepAt;
        const Command& c = shown_[i];
        if (c.isClip) {
            renderer_.SetClip(c.rect);
        } else {
            renderer_.DrawQuad(c.texture.get(), c.rect, c.corners, c.tint);
        }
    }
    if (screenshotPath) renderer_.SaveScreenshot(*screenshotPath);
    renderer_.EndFrame();
}

void SceneRenderer::CollectImage(const Node& n, const Vec2 corners[4], float alpha) {
    Color tint = Color::White();
    if (n.button) {
        if (!EventSystem::IsClickable(n))
            tint = n.button->disabledTint;
        else if (n.button->pressed)
            tint = n.button->pressedTint;
    }
    const Color c = Tinted(n.image->color, tint, alpha);
    if (c.a <= 0.001f) return;
    const std::shared_ptr<const Sprite>& sprite = n.image->sprite;
    // Keeps the sprite's atlas page, or makes its texture again if it was dropped.
    if (sprite) {
        if (auto source = sprite->source.lock()) source->Drawn(*sprite, pass_);
    }
    if (!sprite) {
        AddQuad(nullptr, {}, corners, c);
    } else if (sprite->texture && !n.image->slice.Any()) {
        AddQuad(sprite->texture, sprite->rect, corners, c);
    } else if (sprite->texture) {
        // Nine cells: the border drawn as the sprite scaled evenly to fit the node, the middle
        // stretched. Local x runs right and y up; the sprite's rows run down.
        const RectF& r = sprite->rect;
        const SliceBorder& f = n.image->slice;
        const Vec2 size = n.RectSize();
        if (r.w <= 0 || r.h <= 0 || size.x <= 0 || size.y <= 0) return;
        const float k = std::min(size.x / r.w, size.y / r.h);
        const float left = -size.x * n.pivot.x, bottom = -size.y * n.pivot.y;
        float dl = f.left * r.w * k, dr = f.right * r.w * k;
        float db = f.bottom * r.h * k, dt = f.top * r.h * k;
        if (dl + dr > size.x) dl = dr = size.x / 2;
        if (db + dt > size.y) db = dt = size.y / 2;
        const float xs[4] = {left, left + dl, left + size.x - dr, left + size.x};
        const float ys[4] = {bottom, bottom + db, bottom + size.y - dt, bottom + size.y};
        const float us[4] = {r.x, r.x + f.left * r.w, r.x + r.w - f.right * r.w, r.x + r.w};
        const float vs[4] = {r.y + r.h, r.y + r.h - f.bottom * r.h, r.y + f.top * r.h, r.y};
        const Affine m = n.LocalToWorld();
        // Cells that meet on whole pixels: a renderer that rounds each quad on its own would
        // otherwise leave a hairline between two of them.
        const bool upright = m.b == 0 && m.c == 0;
        const auto at = [&](int col, int row) {
            const Vec2 p = m.Apply({xs[col], ys[row]});
            return upright ? Vec2{std::round(p.x), std::round(p.y)} : p;
        };
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                if (xs[col + 1] <= xs[col] || ys[row + 1] <= ys[row]) continue;
                const Vec2 q[4] = {at(col, row), at(col + 1, row), at(col + 1, row + 1),
                                   at(col, row + 1)};
                AddQuad(sprite->texture,
                        {us[col], vs[row + 1], us[col + 1] - us[col], vs[row] - vs[row + 1]}, q, c);
            }
        }
    } else {
        return;
    }
    AddPart(n, DrawnPart::Kind::Image, corners, c);
}

void SceneRenderer::CollectNode(const Node& n, const DrawOptions& options) {
    if (options.only) {
        bool inside = false;
        for (const Node* p = &n; p && !inside; p = p->Parent()) inside = p == options.only;
        if (!inside) return;
    }
    const float alpha = n.GroupAlpha();
    if (alpha <= 0.001f) return;
    UpdateSliderFill(n);
    Vec2 corners[4];
    n.WorldCorners(corners);

    if (n.image) CollectImage(n, corners, alpha);
    if (n.rawImage && n.rawImage->texture) {
        const Color c = Tinted(n.rawImage->color, Color::White(), alpha);
        if (c.a > 0.001f) {
            const auto& t = *n.rawImage->texture;
            RectF src{0, 0, static_cast<float>(t.Width()), static_cast<float>(t.Height())};
            const Vec2 size = n.RectSize();
            if (n.rawImage->fit == ImageFit::Cover && size.x > 0 && size.y > 0 && src.w > 0 &&
                src.h > 0) {
                // The texture keeps its shape: the sides that stick out of the node are cropped.
                const float shown = size.x / size.y;
                if (src.w / src.h > shown) {
                    const float w = src.h * shown;
                    src.x = (src.w - w) / 2;
                    src.w = w;
                } else {
                    const float h = src.w / shown;
                    src.y = (src.h - h) / 2;
                    src.h = h;
                }
            }
            AddQuad(n.rawImage->texture, src, corners, c);
            AddPart(n, DrawnPart::Kind::RawImage, corners, c);
            if (parts_) {
                parts_->back().source = src;
                parts_->back().textureSize = {static_cast<float>(t.Width()),
                                              static_cast<float>(t.Height())};
            }
        }
    }
    if (!options.texts) return;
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
            AddQuad(cache.texture,
                    {0, 0, static_cast<float>(cache.texture->Width()),
                     static_cast<float>(cache.texture->Height())},
                    q, c);
            AddPart(n, DrawnPart::Kind::Text, q, c, cache.fittedSize, cache.outline);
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
