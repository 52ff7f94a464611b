// Hit testing by listener kind passes over parts of the tree that hold no such listener. These
// tests check that the candidates stay exactly those of the full walk while the tree changes.

#include "platform/core/hit_test.h"

#include <gtest/gtest.h>

#include <random>

#include "platform/core/runtime.h"
#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

std::vector<DisplayObject*> fullWalk(Group& stage, Point p, HitEvent event) {
    if (event == HitEvent::Touch)
        return hitCandidates(stage, p, [](const DisplayObject& o) { return o.hasTouchListener(); });
    return hitCandidates(stage, p, [](const DisplayObject& o) { return o.hasTapListener(); });
}

// What the subtree flags must say, counted afresh.
bool anyListener(const DisplayObject& o, HitEvent event) {
    if (event == HitEvent::Touch ? o.hasTouchListener() : o.hasTapListener()) return true;
    if (o.kind() != ObjectKind::Group) return false;
    for (const auto& c : static_cast<const Group&>(o).children())
        if (anyListener(*c, event)) return true;
    return false;
}

void expectFlagsRight(const DisplayObject& o) {
    EXPECT_EQ(o.subtreeHasTouchListener(), anyListener(o, HitEvent::Touch)) << "object " << o.id();
    EXPECT_EQ(o.subtreeHasTapListener(), anyListener(o, HitEvent::Tap)) << "object " << o.id();
    if (o.kind() == ObjectKind::Group)
        for (const auto& c : static_cast<const Group&>(o).children()) expectFlagsRight(*c);
}

// stage
// └── outer (group, tap listener)
//     └── inner (group, no listener)
//         └── leaf (rect 0,0 10x10, no listener)
// The tap on the leaf is offered to `outer` although nothing below it listens; once `outer`
// loses its listener and the leaf gains one, the leaf alone is offered.
TEST(HitTestCulling, AnAncestorsListenerIsReachedThroughAListenerlessPart) {
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    auto outer = rt.newGroup(nullptr);
    auto inner = rt.newGroup(outer.get());
    auto leaf = rt.newRect(inner.get(), 0, 0, 10, 10);
    const ListenerId id = outer->addTapListener([](const TapEvent&) { return false; });

    EXPECT_EQ(hitCandidates(rt.stage(), {5, 5}, HitEvent::Tap), std::vector<DisplayObject*>{outer.get()});
    EXPECT_TRUE(hitCandidates(rt.stage(), {5, 5}, HitEvent::Touch).empty());

    outer->removeListener(id);
    leaf->addTapListener([](const TapEvent&) { return false; });
    EXPECT_EQ(hitCandidates(rt.stage(), {5, 5}, HitEvent::Tap), std::vector<DisplayObject*>{leaf.get()});
    EXPECT_TRUE(outer->subtreeHasTapListener());

    // Moved out of the tree, the listened leaf takes its count along.
    leaf->removeSelf();
    EXPECT_FALSE(outer->subtreeHasTapListener());
    EXPECT_FALSE(inner->subtreeHasTapListener());
    inner->insert(leaf);
    EXPECT_TRUE(outer->subtreeHasTapListener());
}

// Random trees under random changes: after every change the flags match a fresh count and the
// candidates of every point on a grid match the full walk, in order.
TEST(HitTestCulling, CandidatesMatchTheFullWalkWhileTheTreeChanges) {
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    std::mt19937 rng(20240611);
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };

    std::vector<std::shared_ptr<Group>> groups;
    std::vector<ObjectPtr> all;
    std::vector<std::pair<ObjectPtr, ListenerId>> listeners;
    groups.push_back(rt.newGroup(nullptr));
    all.push_back(groups.back());
    for (int i = 0; i < 60; ++i) {
        Group* parent = groups[static_cast<std::size_t>(pick(static_cast<int>(groups.size())))].get();
        ObjectPtr o;
        switch (pick(4)) {
            case 0: {
                auto g = rt.newGroup(parent);
                groups.push_back(g);
                o = g;
                break;
            }
            case 1: o = rt.newRect(parent, pick(80), pick(80), 10 + pick(40), 10 + pick(40)); break;
            case 2: o = rt.newImage(parent, "x.png", 10 + pick(40), 10 + pick(40)); break;
            default: o = rt.newText(parent, "label", pick(80), pick(80), "Helvetica", 10); break;
        }
        o->x += pick(40);
        o->rotation = pick(3) == 0 ? pick(360) : 0;
        o->xScale = pick(4) == 0 ? -1.5 : 1;
        o->alpha = pick(6) == 0 ? 0 : 1;
        o->isHitTestable = pick(4) == 0;
        all.push_back(o);
    }

    auto addListener = [&] {
        const ObjectPtr& o = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
        const ListenerId id = pick(2) ? o->addTapListener([](const TapEvent&) { return false; })
                                      : o->addTouchListener([](const TouchEvent&) { return false; });
        listeners.emplace_back(o, id);
    };
    for (int i = 0; i < 15; ++i) addListener();

    auto check = [&](int step) {
        SCOPED_TRACE("step " + std::to_string(step));
        expectFlagsRight(rt.stage());
        for (double x = -20; x <= 200; x += 11)
            for (double y = -20; y <= 200; y += 11)
                for (HitEvent e : {HitEvent::Touch, HitEvent::Tap})
                    ASSERT_EQ(hitCandidates(rt.stage(), {x, y}, e), fullWalk(rt.stage(), {x, y}, e))
                        << "at " << x << "," << y;
    };
    check(0);
    for (int step = 1; step <= 120; ++step) {
        const ObjectPtr& o = all[static_cast<std::size_t>(pick(static_cast<int>(all.size())))];
        switch (pick(7)) {
            case 0: addListener(); break;
            case 1:
                if (!listeners.empty()) {
                    const std::size_t k = static_cast<std::size_t>(pick(static_cast<int>(listeners.size())));
                    listeners[k].first->removeListener(listeners[k].second);
                    listeners.erase(listeners.begin() + static_cast<std::ptrdiff_t>(k));
                }
                break;
            case 2: o->removeAllListeners(); break;
            case 3: o->removeSelf(); break;
            case 4: {
                // Into another group (a group never goes inside itself: insert refuses that).
                Group* g = groups[static_cast<std::size_t>(pick(static_cast<int>(groups.size())))].get();
                g->insertAt(static_cast<std::size_t>(pick(3)), o);
                break;
            }
            case 5: o->toFront(); break;
            default:
                groups[static_cast<std::size_t>(pick(static_cast<int>(groups.size())))]->removeListenersDeep();
                break;
        }
        // Objects off the stage come back now and then, listeners and all.
        if (!groups.front()->onStage()) rt.stage().insert(groups.front());
        check(step);
    }
}

}  // namespace
}  // namespace vl
