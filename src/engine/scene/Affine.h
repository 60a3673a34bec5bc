// SPDX-License-Identifier: Apache-2.0
#pragma once
// 2D affine transform: p' = (a*x + c*y + tx, b*x + d*y + ty).

#include <cmath>

#include "base/Types.h"

namespace sc {

// Represents 2D transforms as two basis columns, (a, b) and (c, d), plus a translation, and
// composes, applies and inverts them. In a product the right-hand factor acts on the point first,
// so a chain reads from parent to child.
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }
    Affine operator*(const Affine& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    Affine Inverse() const {
        const float det = a * d - b * c;
        // A near-zero determinant, as from a scale of 0 on one axis, has no usable inverse; the
        // identity is returned instead of dividing.
        if (std::fabs(det) < 1e-12f) return {};
        const float id = 1.0f / det;
        Affine r{d * id, -b * id, -c * id, a * id, 0, 0};
        r.tx = -(r.a * tx + r.c * ty);
        r.ty = -(r.b * tx + r.d * ty);
        return r;
    }
    static Affine Translate(float x, float y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(float sx, float sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine Rotate(float radians) {
        const float cs = std::cos(radians), sn = std::sin(radians);
        return {cs, sn, -sn, cs, 0, 0};
    }
};

}  // namespace sc
