#pragma once
// Points, boxes and 2D affine transforms in content units.
//
// An Affine maps (x, y) to (a*x + c*y + tx, b*x + d*y + ty). Composition reads like function
// application: (p * q).apply(v) == p.apply(q.apply(v)), so a child's transform to content space
// is parent * child-local. Angles are in degrees, clockwise on screen (y grows downward).

#include <optional>

namespace vl {

struct Point {
    double x = 0;
    double y = 0;
};

// An axis-aligned box: left, top, width, height.
struct Box {
    double x = 0;
    double y = 0;
    double w = 0;
    double h = 0;

    bool contains(Point p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
    // The smallest box holding both; an empty box contributes nothing.
    Box united(const Box& o) const;
};

struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Affine translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine scaling(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine rotationDegrees(double degrees);

    Affine operator*(const Affine& q) const {
        return {a * q.a + c * q.b, b * q.a + d * q.b,        a * q.c + c * q.d,
                b * q.c + d * q.d, a * q.tx + c * q.ty + tx, b * q.tx + d * q.ty + ty};
    }
    Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    double determinant() const { return a * d - b * c; }
    // None when the transform collapses the plane (a zero scale): nothing can be hit then.
    std::optional<Affine> inverse() const;
    // The axis-aligned box around the image of `box` under this transform.
    Box mapBox(const Box& box) const;
};

}  // namespace vl
