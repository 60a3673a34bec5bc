// SPDX-License-Identifier: Apache-2.0
#include "engine/automation/FrameDescription.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/scene/Node.h"

namespace sc {
namespace {

using nlohmann::json;

// The screen rectangle around `corners` (y up), in screenshot pixels (y down).
json Rect(const Vec2 corners[4], int height) {
    // The box starts as the first corner and is widened by the other three, so the corners' order
    // does not matter and a rotated quad gives its upright bounds.
    float x0 = corners[0].x, x1 = x0, y0 = corners[0].y, y1 = y0;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, corners[i].x), x1 = std::max(x1, corners[i].x);
        y0 = std::min(y0, corners[i].y), y1 = std::max(y1, corners[i].y);
    }
    // The upper edge y1 becomes the top: with height 1080, y0 = 900 and y1 = 1000 give y = 80 and
    // h = 100.
    return {{"x", x0}, {"y", static_cast<float>(height) - y1}, {"w", x1 - x0}, {"h", y1 - y0}};
}

std::string PathOf(const Node& n) {
    std::string path = n.Name();
    // Climbs from the node to the root and puts each parent's name in front, so the root's name
    // ends up first.
    for (const Node* p = n.Parent(); p; p = p->Parent()) path = p->Name() + "/" + path;
    return path;
}

// The scale factor of the root canvas the node is drawn under.
float CanvasScale(const Node& n) {
    const Node* root = &n;
    while (root->Parent()) root = root->Parent();
    // Falling back to 1 for a missing canvas or a scale of zero or less keeps the division for
    // "fontUnits" valid.
    return root->canvas && root->canvas->scaleFactor > 0 ? root->canvas->scaleFactor : 1.0f;
}

}  // namespace

std::string DescribeFrame(const std::vector<DrawnPart>& parts, int width, int height,
                          RectF safeArea) {
    json out;
    out["window"] = {width, height};
    // The same flip as in Rect: with height 1080, a lower edge at 30 and h = 1000 give y = 50.
    out["safeArea"] = {{"x", safeArea.x},
                       {"y", static_cast<float>(height) - safeArea.y - safeArea.h},
                       {"w", safeArea.w},
                       {"h", safeArea.h}};
    json list = json::array();
    int order = 0;
    for (const DrawnPart& part : parts) {
        // Each part's node is dereferenced unchecked, so the parts must be described while their
        // nodes still exist.
        const Node& n = *part.node;
        json j;
        j["path"] = PathOf(n);
        j["order"] = order++;
        j["rect"] = Rect(part.corners, height);
        j["alpha"] = part.color.a;
        switch (part.kind) {
            case DrawnPart::Kind::Image:
                j["kind"] = "image";
                // An image without a sprite gets no "sprite" key at all, so readers must allow for
                // its absence.
                if (n.image && n.image->sprite) j["sprite"] = n.image->sprite->name;
                break;
            case DrawnPart::Kind::RawImage:
                j["kind"] = "rawImage";
                j["texture"] = {part.textureSize.x, part.textureSize.y};
                j["source"] = {{"x", part.source.x},
                               {"y", part.source.y},
                               {"w", part.source.w},
                               {"h", part.source.h}};
                break;
            case DrawnPart::Kind::Text: {
                j["kind"] = "text";
                j["text"] = n.text ? n.text->GetText() : "";
                Vec2 box[4];
                n.WorldCorners(box);
                j["box"] = Rect(box, height);
                j["pixelSize"] = part.pixelSize;
                // Undoes the canvas scaling: 75 pixels under a scale factor of 0.5 are 150 units.
                j["fontUnits"] = part.pixelSize / CanvasScale(n);
                j["bold"] = n.text && n.text->bold;
                j["outline"] = part.outline;
                break;
            }
        }
        list.push_back(std::move(j));
    }
    out["parts"] = std::move(list);
    // Indents by one space per level. The library throws here if a name or text is not valid
    // UTF-8.
    return out.dump(1);
}

}  // namespace sc
