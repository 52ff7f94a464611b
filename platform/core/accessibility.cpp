#include "platform/core/accessibility.h"

#include <algorithm>
#include <cmath>

#include "platform/core/hit_test.h"

namespace vl {

namespace {

Box intersect(const Box& a, const Box& b) {
    const double left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const double right = std::min(a.x + a.w, b.x + b.w), bottom = std::min(a.y + a.h, b.y + b.h);
    if (right <= left || bottom <= top) return {left, top, 0, 0};
    return {left, top, right - left, bottom - top};
}

bool isInside(const DisplayObject* inner, const DisplayObject& outer) {
    for (const DisplayObject* o = inner; o; o = o->parent())
        if (o == &outer) return true;
    return false;
}

// Whether a tap at `p` would be offered to `object` (or to something inside it) before any
// other object with a tap listener: the objects offered a tap are listed in the order the
// runtime offers them, and the first unrelated one that takes taps may keep it.
bool firstToTakeTapAt(Runtime& runtime, const DisplayObject& object, Point p) {
    for (DisplayObject* q : hitCandidates(runtime.stage(), p, [](const DisplayObject&) { return true; })) {
        if (isInside(q, object)) return true;
        if (q->hasTapListener() && !isInside(&object, *q)) return false;
    }
    return false;
}

// Where a finger finds the object: its own hit area where it has one, else what it shows, a
// text box's lines rather than the whole box it may fill (a callout's box reaches below its
// few lines).
Box describedBounds(const DisplayObject& object) {
    if (!object.hitArea.empty() && object.kind() != ObjectKind::Group)
        return object.contentTransform().mapBox(object.hitArea);
    if (object.kind() == ObjectKind::Text) {
        const auto& t = static_cast<const TextObject&>(object);
        if (t.isBox()) {
            const double shown = std::min(t.height(), static_cast<double>(t.lines().size()) * t.lineHeight());
            return t.contentTransform().mapBox({0, 0, t.width(), shown});
        }
    }
    return object.contentBounds();
}

bool shownOrTakesTaps(const DisplayObject& object) {
    bool shown = true, taps = false;
    for (const DisplayObject* o = &object; o; o = o->parent()) {
        shown = shown && o->alpha > 0;
        taps = taps || o->hasTapListener();
    }
    return shown || taps;
}

// The centre of `box` first, then the points of a 5 by 5 grid over it, nearest first.
std::vector<Point> probePoints(const Box& box) {
    std::vector<Point> points;
    for (double fy : {0.1, 0.3, 0.5, 0.7, 0.9})
        for (double fx : {0.1, 0.3, 0.5, 0.7, 0.9}) points.push_back({box.x + fx * box.w, box.y + fy * box.h});
    const Point c{box.x + box.w / 2, box.y + box.h / 2};
    std::stable_sort(points.begin(), points.end(), [&](Point a, Point b) {
        return std::hypot(a.x - c.x, a.y - c.y) < std::hypot(b.x - c.x, b.y - c.y);
    });
    return points;
}

std::optional<AccessibleObject> describe(Runtime& runtime, const Box& screen, DisplayObject& object) {
    if (object.role == Role::None || object.accessibleName.empty() || !object.onStage() || !passesHitRule(object))
        return std::nullopt;
    // Out of sight, only a live control counts (an invisible hit area); a layer left at opacity
    // 0 once its work is done is gone for a reader as it is for the eye.
    if (!shownOrTakesTaps(object)) return std::nullopt;
    Box box = intersect(describedBounds(object), screen);
    for (const Group* g = object.parent(); g && !box.empty(); g = g->parent())
        if (g->mask) {
            const GroupMask& m = *g->mask;
            box = intersect(box, g->contentTransform().mapBox({m.x - m.w / 2, m.y - m.h / 2, m.w, m.h}));
        }
    if (box.empty()) return std::nullopt;
    for (const Point p : probePoints(box)) {
        if (runtime.pointOnOverlay && runtime.pointOnOverlay(p)) continue;
        if (firstToTakeTapAt(runtime, object, p))
            return AccessibleObject{&object, object.role, object.accessibleName, box, p};
    }
    return std::nullopt;
}

void collect(Runtime& runtime, const Box& screen, Group& group, std::vector<AccessibleObject>& out) {
    for (const auto& child : group.children()) {
        if (!child->isVisible) continue;
        if (auto item = describe(runtime, screen, *child)) out.push_back(std::move(*item));
        if (child->kind() == ObjectKind::Group) collect(runtime, screen, static_cast<Group&>(*child), out);
    }
}

}  // namespace

std::vector<AccessibleObject> reachableAccessibleObjects(Runtime& runtime, const Box& screen) {
    std::vector<AccessibleObject> out;
    if (runtime.inputModal && runtime.inputModal()) return out;
    collect(runtime, screen, runtime.stage(), out);
    return out;
}

std::optional<AccessibleObject> reachableAccessibleObject(Runtime& runtime, const Box& screen, DisplayObject& object) {
    if (runtime.inputModal && runtime.inputModal()) return std::nullopt;
    return describe(runtime, screen, object);
}

bool takesKeyboardFocus(Role role) { return role == Role::Button || role == Role::ListItem; }

void activateAccessibleObject(Runtime& runtime, const AccessibleObject& item, int touchId) {
    runtime.touch(touchId, TouchPhase::Began, item.probe.x, item.probe.y);
    runtime.touch(touchId, TouchPhase::Ended, item.probe.x, item.probe.y);
}

Box visibleScreen(const ContentMetrics& metrics) {
    return {metrics.edgeLeft, metrics.edgeTop, metrics.visibleWidth, metrics.visibleHeight};
}

}  // namespace vl
