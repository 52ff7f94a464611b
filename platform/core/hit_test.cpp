#include "platform/core/hit_test.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace vl {

namespace {

// The kinds of object are a closed set (ObjectKind), so the walk dispatches on the kind itself:
// the calls below inline, and no virtual call sits in the loop that runs for every object of
// every touch. Only texts have a reference point other than their origin.
Point referenceOf(const DisplayObject& o) {
    if (o.kind() == ObjectKind::Text) return static_cast<const TextObject&>(o).TextObject::referencePoint();
    return {0, 0};
}

Box geometryOf(const DisplayObject& o) {
    if (!o.hitArea.empty() && o.kind() != ObjectKind::Group) return o.hitArea;
    switch (o.kind()) {
        case ObjectKind::Image: return static_cast<const ImageObject&>(o).ImageObject::localGeometry();
        case ObjectKind::Rect: return static_cast<const RectObject&>(o).RectObject::localGeometry();
        case ObjectKind::Text: return static_cast<const TextObject&>(o).TextObject::localGeometry();
        case ObjectKind::Group: break;
    }
    return {};
}

struct Walker {
    std::optional<HitEvent> only;  // the listener kind asked for, when the walk may skip
    std::vector<DisplayObject*> offered;

    bool hasListener(const DisplayObject& o) const {
        return *only == HitEvent::Touch ? o.hasTouchListener() : o.hasTapListener();
    }
    bool subtreeHasListener(const DisplayObject& o) const {
        return *only == HitEvent::Touch ? o.subtreeHasTouchListener() : o.subtreeHasTapListener();
    }

    void offer(DisplayObject* hit) {
        for (DisplayObject* o = hit; o && !(o->kind() == ObjectKind::Group && static_cast<Group*>(o)->isStage());
             o = o->parent()) {
            if (std::find(offered.begin(), offered.end(), o) != offered.end()) break;
            offered.push_back(o);
        }
    }

    // `p` is the event's point in the parent's own space; `det` the determinant of the
    // parent's transform to content space; `hitTestable` whether an ancestor is marked;
    // `ancestorWants` whether an ancestor has a listener of the kind asked for.
    //
    // The point is carried down the tree through the inverse of each local transform
    // translate(x, y) * rotate * scale * translate(-reference), one object at a time: that is
    // the inverse of the full transform, at a few operations per object instead of composing
    // and inverting a matrix for each. A shape whose full transform collapses the plane
    // (|det| below 1e-12) is never hit.
    void visit(DisplayObject& o, Point p, double det, bool hitTestable, bool ancestorWants) {
        if (only && !ancestorWants && !subtreeHasListener(o)) return;
        if (!o.isVisible) return;
        const bool marked = hitTestable || o.isHitTestable;
        if (o.alpha <= 0 && !marked) return;
        if (o.xScale == 0 || o.yScale == 0) return;  // nothing in it can be hit
        double dx = p.x - o.x, dy = p.y - o.y;
        if (o.rotation != 0) {
            const Affine r = Affine::rotationDegrees(o.rotation);
            const double rx = r.a * dx + r.b * dy, ry = r.c * dx + r.d * dy;  // turned back
            dx = rx, dy = ry;
        }
        const Point ref = referenceOf(o);
        // Most objects are not scaled; x / 1 is x, so skipping the division changes nothing.
        if (o.xScale != 1) dx /= o.xScale;
        if (o.yScale != 1) dy /= o.yScale;
        const Point local{dx + ref.x, dy + ref.y};
        det *= o.xScale * o.yScale;
        if (o.kind() == ObjectKind::Group) {
            auto& g = static_cast<Group&>(o);
            const auto& kids = g.children();
            const bool wants = ancestorWants || (only && hasListener(o));
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) visit(**it, local, det, marked, wants);
            return;
        }
        if (std::abs(det) < 1e-12) return;
        if (geometryOf(o).contains(local)) offer(&o);
    }
};

std::vector<DisplayObject*> walk(Group& stage, Point p, std::optional<HitEvent> only,
                                 const std::function<bool(const DisplayObject&)>& wants) {
    Walker w{only, {}};
    const auto& kids = stage.children();
    // The stage's own transform, undone once.
    const Affine root = stage.localTransform();
    const auto toStage = root.inverse();
    if (!toStage) return {};
    const Point inStage = toStage->apply(p);
    for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        w.visit(**it, inStage, root.determinant(), stage.isHitTestable, false);
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : w.offered)
        if (wants(*o)) out.push_back(o);
    return out;
}

}  // namespace

std::vector<DisplayObject*> hitCandidates(Group& stage, Point p,
                                          const std::function<bool(const DisplayObject&)>& wants) {
    return walk(stage, p, std::nullopt, wants);
}

std::vector<DisplayObject*> hitCandidates(Group& stage, Point p, HitEvent event) {
    if (event == HitEvent::Touch)
        return walk(stage, p, event, [](const DisplayObject& o) { return o.hasTouchListener(); });
    return walk(stage, p, event, [](const DisplayObject& o) { return o.hasTapListener(); });
}

bool passesHitRule(const DisplayObject& object) {
    // Walk from the root down so "an ancestor is marked" is known at each step.
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* o = &object; o; o = o->parent()) chain.push_back(o);
    bool marked = false;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const DisplayObject& o = **it;
        if (!o.isVisible) return false;
        marked = marked || o.isHitTestable;
        if (o.alpha <= 0 && !marked) return false;
    }
    return true;
}

}  // namespace vl
