// SPDX-License-Identifier: Apache-2.0
#pragma once
// FrameDescription: what a frame draws, as JSON, for scripts' `describe FILE` and the screen
// measures that read it beside the frame's screenshots. Rectangles are in screenshot pixels, from
// the top-left corner, x right and y down:
//   {"window": [W, H], "safeArea": {"x", "y", "w", "h"},
//    "parts": [{"path": "MainCanvas/PlayerMode/Deck/wordText", "kind": "text", "order": 7,
//               "rect": {...}, "alpha": 1, "text": "Cat", "box": {...}, "fontUnits": 150,
//               "pixelSize": 150, "bold": true, "outline": 8}, ...]}
// "parts" are in drawing order ("order" counts them); "kind" is "image", "rawImage" or "text";
// "rect" is the quad drawn (a text's glyphs), "box" a text's node rectangle, "fontUnits" the size
// the text was drawn at in its canvas's reference units, "sprite" an image's sprite name, and a raw
// image's "texture" its texture's size and "source" the rectangle of it drawn (texture pixels).

#include <string>
#include <vector>

#include "base/Types.h"
#include "engine/scene/SceneRenderer.h"

namespace sc {

// `safeArea` is in window pixels from the lower-left corner, as the device gives it.
std::string DescribeFrame(const std::vector<DrawnPart>& parts, int width, int height,
                          RectF safeArea);

}  // namespace sc
