#include "platform/ui/list_view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

constexpr double kFrame = 1000.0 / 60.0;

// A list of 20 rows, 140 x 30 each, with its view at (100, 100) on the stage and a viewport
// 220 high: 600 units of rows in 220, so the content's origin ranges from 100 (rest) down to
// 100 + 220 - 600 = -280 (end).
class ListViewTest : public ::testing::Test {
protected:
    void make(std::size_t rows = 20, double bottom = 0, ListViewOptions extra = {}) {
        ListViewOptions o = std::move(extra);
        for (std::size_t i = 1; i <= rows; ++i) o.data.push_back("Row " + std::to_string(i));
        o.left = 100;
        o.top = 100;
        o.width = 140;
        o.height = 220;
        o.bottom = bottom;
        o.rowWidth = 140;
        o.rowHeight = 30;
        if (!o.rowColor) o.rowImage = "row.png";
        o.onRowRender = [this](const ListViewRowContext& row) {
            rendered.push_back(row.text);
            rt.newText(&row.group, row.text, 10, 5, "Helvetica", 16);
        };
        o.onRowTouch = [this](const ListViewRowEvent& e) {
            phases.push_back(std::string(listViewPhaseName(e.phase)) + " " + std::to_string(e.target.id));
        };
        o.onRowRelease = [this](const ListViewRowEvent& e) { released.push_back(e.target.id); };
        list = ListView::create(rt, nullptr, std::move(o));
    }
    // The centre of a row on screen where the list is now.
    Point rowCentre(int id) const { return {170, list->contentY() + (id - 1) * 30 + 15}; }
    void down(Point p) { rt.touch(1, TouchPhase::Began, p.x, p.y); }
    void move(Point p) { rt.touch(1, TouchPhase::Moved, p.x, p.y); }
    void up(Point p) { rt.touch(1, TouchPhase::Ended, p.x, p.y); }
    // Time of the last frame that has run.
    double lastFrameTime() const { return rt.frameCount() * 1000.0 / 60.0; }
    // A flick: the finger, already down at `from`, moves `step` units right after each of
    // `frames` frames, and lifts one frame after its last move when `lift` says so.
    void flick(Point from, double step, int frames, bool lift = true) {
        Point p = from;
        const double t0 = lastFrameTime();
        for (int i = 1; i <= frames; ++i) {
            rt.advanceTo(t0 + i * kFrame);
            p.y += step;
            move(p);
        }
        rt.advanceTo(t0 + (frames + 1) * kFrame);
        if (lift) up(p);
    }

    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    std::shared_ptr<ListView> list;
    std::vector<std::string> rendered, phases;
    std::vector<int> released;
};

TEST_F(ListViewTest, MakesEveryRowUpFrontInOrderWithItsBackgroundAtTheRowOrigin) {
    make();
    ASSERT_EQ(list->rows().size(), 20u);
    EXPECT_EQ(rendered.front(), "Row 1");
    EXPECT_EQ(rendered.back(), "Row 20");
    EXPECT_EQ(rendered.size(), 20u);
    const auto& row3 = *list->row(3);
    EXPECT_EQ(row3.id, 3);
    EXPECT_EQ(row3.text, "Row 3");
    EXPECT_EQ(row3.group->y, 60);
    // Background first (beneath the renderer's label), its top-left corner at the row origin.
    const auto* bg = dynamic_cast<const ImageObject*>(row3.group->children().front().get());
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->asset(), "row.png");
    const Box box = bg->contentBounds();
    EXPECT_DOUBLE_EQ(box.x, 100);
    EXPECT_DOUBLE_EQ(box.y, 160);
    EXPECT_EQ(list->contentY(), 100);
    EXPECT_EQ(list->endY(), -280);
    EXPECT_EQ(list->row(0), nullptr);
    EXPECT_EQ(list->row(21), nullptr);
}

// A press: ends (or is cancelled) inside the row it landed on, with vertical travel under 10.
TEST_F(ListViewTest, PressRecognition) {
    struct Case {
        const char* what;
        std::vector<Point> path;  // offsets from row 5's centre: down, moves..., release
        bool cancelled;
        std::vector<int> released;
        std::vector<std::string> phases;
    };
    const std::vector<Case> cases = {
        {"still", {{0, 0}, {0, 0}}, false, {5}, {"press 5", "release 5"}},
        {"9.9 down", {{0, 0}, {0, 9.9}}, false, {5}, {"press 5", "release 5"}},
        {"9.9 up", {{0, 0}, {0, -9.9}}, false, {5}, {"press 5", "release 5"}},
        {"cancelled in the row", {{0, 0}, {0, 3}}, true, {5}, {"press 5", "release 5"}},
        {"10 down", {{0, 0}, {0, 10}}, false, {}, {"press 5", "cancelled 5"}},
        {"10 up", {{0, 0}, {0, -10}}, false, {}, {"press 5", "cancelled 5"}},
        {"away and back", {{0, 0}, {0, 15}, {0, 0}}, false, {}, {"press 5", "cancelled 5"}},
        {"ends beside the row", {{0, 0}, {90, 0}}, false, {}, {"press 5", "cancelled 5"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make();
        phases.clear();
        released.clear();
        const Point start = rowCentre(5);
        down({start.x + c.path[0].x, start.y + c.path[0].y});
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) move({start.x + c.path[i].x, start.y + c.path[i].y});
        const Point end{start.x + c.path.back().x, start.y + c.path.back().y};
        move(end);
        rt.touch(1, c.cancelled ? TouchPhase::Cancelled : TouchPhase::Ended, end.x, end.y);
        EXPECT_EQ(released, c.released);
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(rt.focus(), nullptr);
        rt.advance(1000);
    }
}

TEST_F(ListViewTest, FollowsTheFingerInsideTheRangeAndMovesAtHalfTravelBeyondIt) {
    make();
    down(rowCentre(10));
    move({170, rowCentre(10).y - 100});
    EXPECT_DOUBLE_EQ(list->contentY(), 0);  // one for one
    up({170, 300});
    rt.advance(2000);

    make();
    const Point p = rowCentre(1);
    down(p);
    move({p.x, p.y + 40});
    EXPECT_DOUBLE_EQ(list->contentY(), 120);  // 40 of finger, 20 of list
    move({p.x, p.y + 20});
    EXPECT_DOUBLE_EQ(list->contentY(), 110);  // back at half speed too
    move({p.x, p.y - 30});
    // 20 of finger back to the rest position (10 of list), then 30 one for one.
    EXPECT_DOUBLE_EQ(list->contentY(), 70);
    move({p.x, p.y + 10});
    // 30 one for one up to the end, then 10 at half.
    EXPECT_DOUBLE_EQ(list->contentY(), 105);
}

TEST_F(ListViewTest, LetGoBeyondTheTopItSpringsBackOutQuadraticOver400ms) {
    make();
    const Point p = rowCentre(1);
    down(p);
    move({p.x, p.y + 40});
    up({p.x, p.y + 40});
    ASSERT_EQ(list->motion(), ListView::Motion::SpringingBack);
    rt.advance(200);
    const double progress = lastFrameTime() / 400;
    ASSERT_DOUBLE_EQ(progress, 0.5);
    // Out-quadratic: three quarters of the way back at half time (linear would be halfway).
    EXPECT_NEAR(list->contentY(), 105, 1e-9);
    rt.advanceTo(399);
    EXPECT_GT(list->contentY(), 100);
    rt.advanceTo(400 + kFrame);
    EXPECT_DOUBLE_EQ(list->contentY(), 100);
    EXPECT_EQ(list->motion(), ListView::Motion::Idle);
}

TEST_F(ListViewTest, ScrolledToItsEndTheLastRowEndsBottomUnitsAboveTheViewportEnd) {
    make(20, 10);
    EXPECT_DOUBLE_EQ(list->endY(), 100 + 220 - 10 - 600);
    const Point p = rowCentre(15);
    down(p);
    move({p.x, p.y - 500});  // 390 to the end, then 110 at half
    EXPECT_DOUBLE_EQ(list->contentY(), list->endY() - 55);
    up({p.x, p.y - 500});
    rt.advance(450);
    EXPECT_DOUBLE_EQ(list->contentY(), list->endY());
    const Box last = list->row(20)->group->contentBounds();
    EXPECT_DOUBLE_EQ(last.y + last.h, 310);
}

TEST_F(ListViewTest, AListShorterThanItsViewportDoesNotScroll) {
    make(3);
    EXPECT_EQ(list->endY(), list->restY());
    const Point p = rowCentre(2);
    down(p);
    move({p.x, p.y - 50});
    EXPECT_DOUBLE_EQ(list->contentY(), 75);  // beyond the end at once: half travel
    up({p.x, p.y - 50});
    rt.advance(450);
    EXPECT_DOUBLE_EQ(list->contentY(), 100);
}

TEST_F(ListViewTest, ReleasedMovingItGlidesWithTheLastFramesSpeedDecaying) {
    make();
    const Point p = rowCentre(8);
    down(p);
    flick(p, -12, 4);
    EXPECT_TRUE(released.empty());
    ASSERT_EQ(list->motion(), ListView::Motion::Gliding);
    EXPECT_NEAR(list->speed(), -12 / kFrame, 1e-9);

    // The same steps by hand: each frame moves by speed x frame time, then the speed drops to
    // 0.9 of itself; the glide ends once it is below 0.01 units per ms.
    double y = list->contentY(), v = list->speed();
    int frames = 0;
    while (std::abs(v) >= 0.01) {
        y += v * kFrame;
        v *= 0.9;
        ++frames;
    }
    rt.advance(kFrame);
    EXPECT_NEAR(list->contentY(), 100 - 48 - 12 / kFrame * kFrame, 1e-6);
    rt.advance(frames * kFrame);
    EXPECT_EQ(list->motion(), ListView::Motion::Idle);
    EXPECT_NEAR(list->contentY(), y, 1e-6);
    EXPECT_GT(frames, 30);  // a real glide, not a stop
    const double rest = list->contentY();
    rt.advance(1000);
    EXPECT_EQ(list->contentY(), rest);
}

TEST_F(ListViewTest, AHarderFrictionStopsTheSameFlickSooner) {
    ListViewOptions damped;
    damped.frictionPerFrame = 0.2;
    make(20, 0, damped);
    const Point p = rowCentre(8);
    down(p);
    flick(p, -12, 4);
    ASSERT_EQ(list->motion(), ListView::Motion::Gliding);
    const double start = list->contentY();
    // Speed 0.72 units per ms, a fifth of it each frame: three frames move, then it is below 0.01.
    rt.advance(4 * kFrame);
    EXPECT_EQ(list->motion(), ListView::Motion::Idle);
    EXPECT_NEAR(list->contentY(), start - 12 * (1 + 0.2 + 0.04), 1e-6);
}

TEST_F(ListViewTest, AFingerThatStoppedBeforeLiftingLeavesNoGlide) {
    make();
    const Point p = rowCentre(8);
    down(p);
    flick(p, -12, 4, false);
    rt.advance(3 * kFrame);  // held still for three frames
    up({p.x, p.y - 48});
    EXPECT_EQ(list->motion(), ListView::Motion::Idle);
    EXPECT_DOUBLE_EQ(list->contentY(), 52);
}

TEST_F(ListViewTest, AGlideCarriedPastTheEndSpringsBackToTheEnd) {
    make();
    Point p = rowCentre(18);
    down(p);
    move({p.x, p.y - 360});  // 20 short of the end
    rt.advance(kFrame);
    flick({p.x, p.y - 360}, -15, 3);
    // The 3 x 15 of the fling took it 20 to the end and 25 at half speed beyond: let go beyond.
    EXPECT_EQ(list->motion(), ListView::Motion::SpringingBack);
    rt.advance(401);
    EXPECT_DOUBLE_EQ(list->contentY(), list->endY());

    // Gliding into the end from inside the range.
    make();
    p = rowCentre(18);
    down(p);
    move({p.x, p.y - 330});  // 50 short of the end
    rt.advance(kFrame);
    flick({p.x, p.y - 330}, -15, 2);
    ASSERT_EQ(list->motion(), ListView::Motion::Gliding);
    bool sprang = false;
    for (int i = 0; i < 20 && !sprang; ++i) {
        rt.advance(kFrame);
        sprang = list->motion() == ListView::Motion::SpringingBack;
    }
    EXPECT_TRUE(sprang);
    EXPECT_LT(list->contentY(), list->endY());
    rt.advance(401);
    EXPECT_DOUBLE_EQ(list->contentY(), list->endY());
    EXPECT_EQ(list->motion(), ListView::Motion::Idle);
}

TEST_F(ListViewTest, ATouchStopsAGlideOrASpringBackWhereItIs) {
    make();
    const Point p = rowCentre(8);
    down(p);
    flick(p, -12, 4);
    rt.advance(3 * kFrame);
    ASSERT_EQ(list->motion(), ListView::Motion::Gliding);
    const double caught = list->contentY();
    down({170, 200});
    rt.advance(500);
    EXPECT_EQ(list->contentY(), caught);
    up({170, 200});
    rt.advance(500);
    EXPECT_EQ(list->contentY(), caught);

    make();
    down(rowCentre(1));
    move({170, rowCentre(1).y + 60});
    up({170, 0});
    rt.advance(100);
    ASSERT_EQ(list->motion(), ListView::Motion::SpringingBack);
    const double held = list->contentY();
    down({170, 150});
    rt.advance(500);
    EXPECT_EQ(list->contentY(), held);
    EXPECT_GT(held, 100);
    up({170, 150});  // let go beyond the top again: springs back from there
    rt.advance(401);
    EXPECT_DOUBLE_EQ(list->contentY(), 100);
}

TEST_F(ListViewTest, APressSetsTheSpeedToZeroSoAChosenListDoesNotGlide) {
    make();
    rt.advance(5 * kFrame);
    const Point p = rowCentre(8);
    down(p);
    flick(p, -8, 1);
    EXPECT_EQ(released, std::vector<int>{8});
    EXPECT_EQ(list->speed(), 0);
    EXPECT_EQ(list->motion(), ListView::Motion::Idle);
    const double at = list->contentY();
    rt.advance(500);
    EXPECT_EQ(list->contentY(), at);
}

TEST_F(ListViewTest, ColouredRowsShowThePressedColourWhilePressedAndAMaskKeepsTouchesInTheViewport) {
    ListViewOptions o;
    o.rowColor = Color{255, 255, 255, 0};
    o.rowPressedColor = Color{255, 255, 255, 100};
    o.maskImage = "mask.png";
    make(20, 0, std::move(o));
    ASSERT_NE(list->view()->mask, nullptr);
    EXPECT_EQ(list->view()->mask->asset, "mask.png");
    EXPECT_EQ(list->view()->mask->w, 140);
    auto* bg = dynamic_cast<RectObject*>(list->row(2)->group->children().front().get());
    ASSERT_NE(bg, nullptr);
    down(rowCentre(2));
    EXPECT_EQ(bg->fill.a, 100);
    move({170, rowCentre(2).y - 10});
    EXPECT_EQ(bg->fill.a, 0);  // became a scroll
    up({170, 0});
    EXPECT_EQ(phases, (std::vector<std::string>{"press 2", "cancelled 2"}));
    rt.advance(1000);

    // Row 9 lies below the 220-high viewport (its top at 100 + 240): clipped, not touchable.
    phases.clear();
    down(rowCentre(9));
    up(rowCentre(9));
    EXPECT_TRUE(phases.empty());
    EXPECT_TRUE(released.empty());
}

TEST_F(ListViewTest, DiscardingTheViewFreesTheListEvenWhileItGlides) {
    make();
    const Point p = rowCentre(8);
    down(p);
    flick(p, -12, 4);
    ASSERT_EQ(list->motion(), ListView::Motion::Gliding);
    std::weak_ptr<ListView> weak = list;
    std::weak_ptr<Group> view = list->view();
    list.reset();
    EXPECT_FALSE(weak.expired());  // its view's listener owns it
    view.lock()->removeSelf();
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(view.expired());
    rt.advance(1000);  // the leftover frame listener finds it gone
    rt.collectGarbage();
    EXPECT_EQ(rt.liveObjects(), 0u);

    // removeSelf does the same for a list its owner keeps.
    make();
    weak = list;
    list->removeSelf();
    EXPECT_EQ(list->view(), nullptr);
    list.reset();
    EXPECT_TRUE(weak.expired());
}

TEST_F(ListViewTest, AHandlerMayRemoveTheListWhileItIsCalled) {
    ListViewOptions o;
    for (int i = 1; i <= 5; ++i) o.data.push_back("x");
    o.width = o.rowWidth = 140;
    o.height = 220;
    o.rowHeight = 30;
    o.rowImage = "row.png";
    o.onRowRelease = [this](const ListViewRowEvent&) {
        list->removeSelf();
        list.reset();
    };
    list = ListView::create(rt, nullptr, std::move(o));
    std::weak_ptr<ListView> weak = list;
    rt.touch(1, TouchPhase::Began, 70, 15);
    rt.touch(1, TouchPhase::Ended, 70, 15);
    EXPECT_TRUE(weak.expired());
    rt.advance(100);
}

}  // namespace
}  // namespace vl
