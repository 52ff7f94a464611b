#include "platform/core/hit_test.h"

#include <algorithm>

namespace vl {

namespace {

struct Walker {
    Point point;
    const std::function<bool(const DisplayObject&)>& wants;
    std::vector<DisplayObject*> offered;

    void offer(DisplayObject* hit) {
        for (DisplayObject* o = hit; o && !(o->kind() == ObjectKind::Group && static_cast<Group*>(o)->isStage());
             o = o->parent()) {
            if (std::find(offered.begin(), offered.end(), o) != offered.end()) break;
            offered.push_back(o);
        }
    }

    // `toContent` maps the parent's space to content space; `hitTestable` says whether an
    // ancestor is marked hit-testable.
    void visit(DisplayObject& o, const Affine& toContent, bool hitTestable) {
        if (!o.isVisible) return;
        const bool marked = hitTestable || o.isHitTestable;
        if (o.alpha <= 0 && !marked) return;
        const Affine m = toContent * o.localTransform();
        if (o.kind() == ObjectKind::Group) {
            auto& g = static_cast<Group&>(o);
            const auto& kids = g.children();
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) visit(**it, m, marked);
            return;
        }
        const auto inv = m.inverse();
        if (!inv) return;
        const Point local = inv->apply(point);
        if (o.localGeometry().contains(local)) offer(&o);
    }
};

}  // namespace

std::vector<DisplayObject*> hitCandidates(Group& stage, Point p, const std::function<bool(const DisplayObject&)>& wants) {
    Walker w{p, wants, {}};
    const auto& kids = stage.children();
    const Affine root = stage.localTransform();
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) w.visit(**it, root, stage.isHitTestable);
    std::vector<DisplayObject*> out;
    for (DisplayObject* o : w.offered)
        if (wants(*o)) out.push_back(o);
    return out;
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
