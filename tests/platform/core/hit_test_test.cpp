#include "platform/core/hit_test.h"

#include <gtest/gtest.h>

#include "platform/core/runtime.h"
#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

class HitTest : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    std::vector<std::string> log;

    template <class T>
    void onTap(const std::shared_ptr<T>& o, const std::string& name, bool handled) {
        o->addTapListener([this, name, handled](const TapEvent&) {
            log.push_back(name);
            return handled;
        });
    }
    void tap(double x, double y) {
        rt.touch(1, TouchPhase::Began, x, y);
        rt.touch(1, TouchPhase::Ended, x, y);
    }
};

// stage
// └── g (group, mirrored x, scale 2, at 200,100)
//     └── r (rect 0,0 20x10, rotated 90 degrees about its top-left corner)
// In g's space r covers x -10..0, y 0..20; g maps (x, y) to (200 - 2x, 100 + 2y), so on
// screen r covers x 200..220, y 100..140.
TEST_F(HitTest, RotatedAreaInsideMirroredScaledGroupIsHitExactly) {
    auto g = rt.newGroup(nullptr);
    g->x = 200;
    g->y = 100;
    g->xScale = -2;
    g->yScale = 2;
    auto r = rt.newRect(g.get(), 0, 0, 20, 10);
    r->rotation = 90;
    onTap(r, "r", true);

    const struct {
        double x, y;
        bool hit;
    } cases[] = {{210, 120, true},  {201, 101, true},  {219, 139, true}, {199, 120, false},
                 {221, 120, false}, {210, 141, false}, {190, 110, false}};
    for (const auto& c : cases) {
        log.clear();
        tap(c.x, c.y);
        EXPECT_EQ(!log.empty(), c.hit) << c.x << "," << c.y;
    }
    const Box b = r->contentBounds();
    EXPECT_DOUBLE_EQ(b.x, 200);
    EXPECT_DOUBLE_EQ(b.y, 100);
    EXPECT_DOUBLE_EQ(b.w, 20);
    EXPECT_DOUBLE_EQ(b.h, 40);
}

// stage
// ├── mark (image 10x10 centred on 100,100, scale 0.5: drawn 97.5..102.5)
// │         hit area set to the content box 80..120 by 90..130, then the image moved by 50
// └── big (rect 0,0 60x60)   hit area 0..60 by 0..40: its bottom gives way to what lies there
// The hit area replaces the drawing for hit testing and moves with the object; the drawing's
// bounds stay what is drawn.
TEST_F(HitTest, AHitAreaReplacesTheDrawingAndMovesWithIt) {
    auto mark = rt.newImage(nullptr, "mark.png", 10, 10);
    mark->x = mark->y = 100;
    mark->xScale = mark->yScale = 0.5;
    mark->setHitAreaInContent({80, 90, 40, 40});
    EXPECT_DOUBLE_EQ(mark->hitBounds().x, 80);
    EXPECT_DOUBLE_EQ(mark->hitBounds().h, 40);
    EXPECT_DOUBLE_EQ(mark->contentBounds().w, 5);
    onTap(mark, "mark", true);
    auto big = rt.newRect(nullptr, 0, 0, 60, 60);
    big->hitArea = {0, 0, 60, 40};
    onTap(big, "big", true);
    const struct {
        double x, y;
        const char* hit;
    } cases[] = {{81, 91, "mark"}, {119, 129, "mark"}, {79, 100, ""}, {100, 131, ""}, {30, 30, "big"}, {30, 50, ""}};
    for (const auto& c : cases) {
        log.clear();
        tap(c.x, c.y);
        EXPECT_EQ(log.empty() ? "" : log.front(), c.hit) << c.x << "," << c.y;
    }
    mark->x += 50;
    log.clear();
    tap(81, 91);
    EXPECT_TRUE(log.empty());
    tap(131, 91);
    EXPECT_EQ(log, std::vector<std::string>{"mark"});
}

// stage
// ├── back (rect 0,0 100x100)        taps at (50, 50) are offered: b, g, back
// └── g (group)
//     ├── a (rect 0,0 100x100)       (a is beneath b and hit too, but has no listener)
//     └── b (rect 0,0 100x100)
TEST_F(HitTest, NotHandledFallsThroughDeepestThenAncestorsThenBeneath) {
    auto back = rt.newRect(nullptr, 0, 0, 100, 100);
    auto g = rt.newGroup(nullptr);
    auto a = rt.newRect(g.get(), 0, 0, 100, 100);
    auto b = rt.newRect(g.get(), 0, 0, 100, 100);
    onTap(back, "back", false);
    onTap(g, "g", false);
    onTap(b, "b", false);
    tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "g", "back"}));

    // Handled stops it; the ancestor g comes before a, which lies beneath b in g.
    log.clear();
    onTap(a, "a", true);
    b->removeAllListeners();
    onTap(b, "b", false);
    tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"b", "g", "a"}));

    // Bringing `a` to the front changes who is offered first.
    log.clear();
    a->toFront();
    tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

TEST_F(HitTest, InvisibleObjectsTakeEventsOnlyWhenMarkedHitTestable) {
    auto g = rt.newGroup(nullptr);
    auto r = rt.newRect(g.get(), 0, 0, 10, 10);
    onTap(r, "r", true);

    r->alpha = 0;
    tap(5, 5);
    EXPECT_TRUE(log.empty()) << "transparent, not marked";
    EXPECT_FALSE(passesHitRule(*r));

    r->isHitTestable = true;
    tap(5, 5);
    EXPECT_EQ(log.size(), 1u) << "transparent, marked";

    // A transparent group blocks its children unless it is marked; marked, it passes the mark on.
    r->isHitTestable = false;
    r->alpha = 0;
    g->alpha = 0;
    g->isHitTestable = true;
    log.clear();
    tap(5, 5);
    EXPECT_EQ(log.size(), 1u) << "group marked passes it on";
    g->isHitTestable = false;
    r->alpha = 1;
    log.clear();
    tap(5, 5);
    EXPECT_TRUE(log.empty()) << "opaque child inside a transparent, unmarked group";

    // Hidden objects never take events, marked or not.
    g->alpha = 1;
    r->isVisible = false;
    r->isHitTestable = true;
    tap(5, 5);
    EXPECT_TRUE(log.empty());
}

TEST_F(HitTest, TouchAndTapAreSeparateAndTapNeedsTheFingerToStayClose) {
    auto r = rt.newRect(nullptr, 0, 0, 100, 100);
    std::vector<std::string> touches;
    r->addTouchListener([&](const TouchEvent& e) {
        touches.push_back(touchPhaseName(e.phase));
        return true;  // handling the touch never stops the tap
    });
    onTap(r, "tap", true);

    rt.touch(1, TouchPhase::Began, 10, 10);
    rt.touch(1, TouchPhase::Moved, 19, 14);  // 9.8 units away
    rt.touch(1, TouchPhase::Ended, 12, 10);
    EXPECT_EQ(touches, (std::vector<std::string>{"began", "moved", "ended"}));
    EXPECT_EQ(log, (std::vector<std::string>{"tap"}));

    log.clear();
    rt.touch(1, TouchPhase::Began, 10, 10);
    rt.touch(1, TouchPhase::Moved, 25, 10);  // strayed beyond 10 units, then came back
    rt.touch(1, TouchPhase::Ended, 10, 10);
    EXPECT_TRUE(log.empty());

    rt.touch(1, TouchPhase::Began, 10, 10);
    rt.touch(1, TouchPhase::Cancelled, 10, 10);
    EXPECT_TRUE(log.empty()) << "a cancelled touch gives no tap";
}

TEST_F(HitTest, FocusedObjectGetsTheRestOfTheTouchUntilReleased) {
    auto a = rt.newRect(nullptr, 0, 0, 50, 50);
    auto b = rt.newRect(nullptr, 100, 0, 50, 50);
    std::vector<std::string> got;
    std::weak_ptr<RectObject> weakA = a;
    a->addTouchListener([&, weakA](const TouchEvent& e) {
        got.push_back("a:" + std::string(touchPhaseName(e.phase)));
        if (e.phase == TouchPhase::Began) rt.setFocus(weakA.lock());
        if (e.phase == TouchPhase::Ended) rt.setFocus(nullptr);
        return true;
    });
    b->addTouchListener([&](const TouchEvent& e) {
        got.push_back("b:" + std::string(touchPhaseName(e.phase)));
        return true;
    });
    rt.touch(1, TouchPhase::Began, 10, 10);
    rt.touch(1, TouchPhase::Moved, 120, 10);  // over b, still a's
    rt.touch(1, TouchPhase::Ended, 120, 10);
    rt.touch(1, TouchPhase::Began, 120, 10);  // released: b gets its own touch
    EXPECT_EQ(got, (std::vector<std::string>{"a:began", "a:moved", "a:ended", "b:began"}));
}

TEST_F(HitTest, ModalAndOverlayKeepTouchesFromTheApp) {
    auto r = rt.newRect(nullptr, 0, 0, 480, 320);
    onTap(r, "r", true);
    bool modal = false;
    rt.inputModal = [&] { return modal; };
    rt.pointOnOverlay = [](Point p) { return p.x > 400; };

    modal = true;
    tap(10, 10);
    EXPECT_TRUE(log.empty());
    modal = false;
    tap(450, 10);
    EXPECT_TRUE(log.empty()) << "on the overlay";
    tap(10, 10);
    EXPECT_EQ(log.size(), 1u);

    // An alert that comes up during a touch cuts the rest of it off.
    log.clear();
    rt.touch(1, TouchPhase::Began, 10, 10);
    modal = true;
    rt.touch(1, TouchPhase::Ended, 10, 10);
    modal = false;
    EXPECT_TRUE(log.empty());
}

TEST_F(HitTest, HandlerMayRemoveObjectsAndListenersWhileDispatching) {
    auto back = rt.newRect(nullptr, 0, 0, 100, 100);
    auto front = rt.newRect(nullptr, 0, 0, 100, 100);
    std::weak_ptr<RectObject> weakFront = front;
    ListenerId second = 0;
    front->addTapListener([&, weakFront](const TapEvent&) {
        log.push_back("front");
        if (auto f = weakFront.lock()) {
            f->removeListener(second);  // a later listener of the same object is skipped
            f->removeSelf();
        }
        return false;
    });
    second = front->addTapListener([&](const TapEvent&) {
        log.push_back("second");
        return true;
    });
    onTap(back, "back", true);
    front.reset();  // only the stage held it; removeSelf in the handler drops the last owner
    tap(50, 50);
    EXPECT_EQ(log, (std::vector<std::string>{"front", "back"}));
}

}  // namespace
}  // namespace vl
