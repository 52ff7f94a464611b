#include "platform/core/accessibility.h"

#include <algorithm>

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

// The chain from the stage's child down to `o`.
std::vector<const DisplayObject*> chainOf(const DisplayObject& o) {
    std::vector<const DisplayObject*> chain;
    for (const DisplayObject* p = &o; p && p->parent(); p = p->parent()) chain.push_back(p);
    std::reverse(chain.begin(), chain.end());
    return chain;
}

std::size_t indexInParent(const DisplayObject& o) {
    const auto& kids = o.parent()->children();
    for (std::size_t i = 0; i < kids.size(); ++i)
        if (kids[i].get() == &o) return i;
    return kids.size();
}

// Whether `a` is drawn after `b`, neither inside the other.
bool drawnAfter(const DisplayObject& a, const DisplayObject& b) {
    const auto ca = chainOf(a), cb = chainOf(b);
    std::size_t i = 0;
    while (i < ca.size() && i < cb.size() && ca[i] == cb[i]) ++i;
    if (i == ca.size() || i == cb.size()) return ca.size() > cb.size();
    return indexInParent(*ca[i]) > indexInParent(*cb[i]);
}

bool hasListener(const DisplayObject& o) { return o.hasTapListener() || o.hasTouchListener(); }

std::optional<AccessibleObject> describe(Runtime& runtime, const Box& screen, DisplayObject& object) {
    if (object.role == Role::None || object.accessibleName.empty() || !object.onStage() || !passesHitRule(object))
        return std::nullopt;
    Box box = intersect(object.contentBounds(), screen);
    for (const Group* g = object.parent(); g && !box.empty(); g = g->parent())
        if (g->mask) {
            const GroupMask& m = *g->mask;
            box = intersect(box, g->contentTransform().mapBox({m.x - m.w / 2, m.y - m.h / 2, m.w, m.h}));
        }
    if (box.empty()) return std::nullopt;
    const Point probe{box.x + box.w / 2, box.y + box.h / 2};
    if (runtime.pointOnOverlay && runtime.pointOnOverlay(probe)) return std::nullopt;
    for (DisplayObject* q : hitCandidates(runtime.stage(), probe, hasListener))
        if (!isInside(q, object) && !isInside(&object, *q) && drawnAfter(*q, object)) return std::nullopt;
    return AccessibleObject{&object, object.role, object.accessibleName, box, probe};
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
