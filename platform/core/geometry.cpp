/*
 * Box and transform arithmetic behind placement and hit testing: union, rotation, inversion and
 * the bounds of a transformed box.
 */
#include "platform/core/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vl {

Box Box::united(const Box& o) const {
    // Without these checks an empty box at the origin would stretch the union to (0, 0).
    if (o.empty()) return *this;
    if (empty()) return o;
    const double left = std::min(x, o.x), top = std::min(y, o.y);
    const double right = std::max(x + w, o.x + o.w), bottom = std::max(y + h, o.y + o.h);
    return {left, top, right - left, bottom - top};
}

Affine Affine::rotationDegrees(double degrees) {
    // Exact values for the quarter turns keep mirrored and turned layouts free of drift.
    const double turns = degrees / 90.0;
    if (turns == std::floor(turns)) {
        // fmod keeps the sign, so 4 is added: -90 degrees gives -1, then index 3, cosine 0 and
        // sine -1.
        const int q = ((static_cast<int>(std::fmod(turns, 4.0)) % 4) + 4) % 4;
        const double cs[4] = {1, 0, -1, 0}, sn[4] = {0, 1, 0, -1};
        return {cs[q], sn[q], -sn[q], cs[q], 0, 0};
    }
    const double r = degrees * std::numbers::pi / 180.0;
    const double cs = std::cos(r), sn = std::sin(r);
    return {cs, sn, -sn, cs, 0, 0};
}

std::optional<Affine> Affine::inverse() const {
    const double det = determinant();
    // Also catches tiny scales: 1e-7 on both axes gives 1e-14, hence no inverse.
    if (std::abs(det) < 1e-12) return std::nullopt;
    const double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is undone after the linear part: scale 2 with tx 10 inverts to scale 0.5 with tx
    // -5.
    return Affine{ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Box Affine::mapBox(const Box& box) const {
    // Turning or mirroring can make any corner the extreme: {0, 0, 2, 1} turned 90 degrees becomes
    // {-1, 0, 1, 2}.
    const Point corners[4] = {apply({box.x, box.y}), apply({box.x + box.w, box.y}), apply({box.x, box.y + box.h}),
                              apply({box.x + box.w, box.y + box.h})};
    double left = corners[0].x, right = left, top = corners[0].y, bottom = top;
    for (const Point& p : corners) {
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        top = std::min(top, p.y);
        bottom = std::max(bottom, p.y);
    }
    return {left, top, right - left, bottom - top};
}

}  // namespace vl
