#include "platform/core/accessibility.h"

#include <gtest/gtest.h>

#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

class Accessibility : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    const Box screen{0, 0, 480, 320};
    std::vector<std::string> taps;

    template <class T>
    std::shared_ptr<T> described(std::shared_ptr<T> o, Role role, const std::string& name) {
        o->role = role;
        o->accessibleName = name;
        return o;
    }
    std::shared_ptr<RectObject> button(Group* parent, double x, double y, double w, double h, const std::string& name,
                                       bool handles = true) {
        auto r = described(rt.newRect(parent, x, y, w, h), Role::Button, name);
        r->addTapListener([this, name, handles](const TapEvent& e) {
            taps.push_back(name + "@" + std::to_string(int(e.x)) + "," + std::to_string(int(e.y)));
            return handles;
        });
        return r;
    }
    std::vector<std::string> reachable() {
        std::vector<std::string> names;
        for (const auto& a : reachableAccessibleObjects(rt, screen)) names.push_back(a.name);
        return names;
    }
};

using Names = std::vector<std::string>;

// stage
// ├── chart (group)
// │   ├── a (button)        under the layer: hidden
// │   └── caption (text)    under the layer: hidden
// ├── b (button)            beside the layer: reachable
// └── modal (group)
//     ├── layer (rect 0,0 300x320, absorbs taps)
//     └── callout (text on the layer): reachable, the layer lies behind it
TEST_F(Accessibility, AModalLayerHidesWhatLiesBeneathButNotWhatIsDrawnOnIt) {
    auto chart = rt.newGroup(nullptr);
    button(chart.get(), 10, 10, 40, 20, "a");
    described(rt.newText(chart.get(), "caption", 10, 50, "Helvetica", 10), Role::Text, "caption");
    button(nullptr, 400, 10, 40, 20, "b");
    auto modal = rt.newGroup(nullptr);
    auto layer = described(rt.newRect(modal.get(), 0, 0, 300, 320), Role::Dialog, "tour");
    layer->alpha = 0;
    layer->isHitTestable = true;
    layer->addTapListener([](const TapEvent&) { return true; });
    described(rt.newText(modal.get(), "Tap to go on", 20, 20, "Helvetica", 10), Role::Button, "Tap to go on");

    EXPECT_EQ(reachable(), (Names{"b", "tour", "Tap to go on"}));
    // Taken away as a finger would find it: not visible, then opacity 0 without the mark.
    layer->isVisible = false;
    EXPECT_EQ(reachable(), (Names{"a", "caption", "b", "Tap to go on"}));
    layer->isVisible = true;
    layer->isHitTestable = false;
    EXPECT_EQ(reachable(), (Names{"a", "caption", "b", "Tap to go on"}));
}

TEST_F(Accessibility, WhatCannotBeReachedIsLeftOut) {
    auto keep = button(nullptr, 10, 10, 40, 20, "kept");
    auto b = button(nullptr, 100, 10, 40, 20, "b");
    const struct {
        const char* why;
        std::function<void()> apply, undo;
    } cases[] = {
        {"invisible", [&] { b->isVisible = false; }, [&] { b->isVisible = true; }},
        {"transparent and not marked", [&] { b->alpha = 0; }, [&] { b->alpha = 1; }},
        {"off the screen", [&] { b->x = 500; }, [&] { b->x = 100; }},
        {"no name", [&] { b->accessibleName.clear(); }, [&] { b->accessibleName = "b"; }},
        {"no role", [&] { b->role = Role::None; }, [&] { b->role = Role::Button; }},
        {"off the stage", [&] { b->removeSelf(); }, [&] { rt.stage().insert(b); }},
        {"under a web overlay", [&] { rt.pointOnOverlay = [](Point p) { return p.x > 90; }; },
         [&] { rt.pointOnOverlay = nullptr; }},
        {"an alert shows", [&] { rt.inputModal = [] { return true; }; }, [&] { rt.inputModal = nullptr; }},
    };
    for (const auto& c : cases) {
        c.apply();
        const Names expected = std::string(c.why) == "an alert shows" ? Names{} : Names{"kept"};
        EXPECT_EQ(reachable(), expected) << c.why;
        c.undo();
        EXPECT_EQ(reachable(), (Names{"kept", "b"})) << c.why;
    }
    EXPECT_TRUE(keep->onStage());
}

// stage
// └── view (group at 0,100, masked to 200 x 60 about its centre)
//     └── content (scrolled up by 50)
//         ├── row 1 (0..200 x 0..40)   lies at 50..90: above the window, left out
//         ├── row 2 (40..80)           at 90..130: the window cuts its top off
//         └── row 3 (80..120)          at 130..170: inside
TEST_F(Accessibility, MasksAndTheScreenClipTheBoxAndActivationTapsItsCentre) {
    auto view = rt.newGroup(nullptr);
    view->y = 100;
    view->mask = std::make_shared<GroupMask>(GroupMask{"mask.png", 100, 30, 200, 60});
    auto content = rt.newGroup(view.get());
    content->y = -50;
    for (int i = 1; i <= 3; ++i) button(content.get(), 0, (i - 1) * 40, 200, 40, "row " + std::to_string(i));
    // Half off the right edge of the screen.
    button(nullptr, 460, 300, 40, 40, "corner");

    const auto items = reachableAccessibleObjects(rt, screen);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].name, "row 2");
    EXPECT_DOUBLE_EQ(items[0].box.y, 100);
    EXPECT_DOUBLE_EQ(items[0].box.h, 30);
    EXPECT_EQ(items[1].name, "row 3");
    EXPECT_DOUBLE_EQ(items[1].box.h, 30);  // the window ends at 160
    EXPECT_EQ(items[2].name, "corner");
    EXPECT_DOUBLE_EQ(items[2].box.w, 20);
    EXPECT_DOUBLE_EQ(items[2].box.h, 20);

    for (const auto& item : items) activateAccessibleObject(rt, item);
    EXPECT_EQ(taps, (std::vector<std::string>{"row 2@100,115", "row 3@100,145", "corner@470,310"}));
}

TEST_F(Accessibility, ActivationIsAFingersTapThatGoesOnToWhatLiesBeneath) {
    // The front button lets the tap go on; the one beneath it takes the rest, as for a finger.
    auto beneath = button(nullptr, 0, 0, 100, 100, "beneath");
    auto front = button(nullptr, 30, 30, 40, 40, "front", false);
    front->isHitTestable = true;
    front->alpha = 0;
    auto items = reachableAccessibleObjects(rt, screen);
    ASSERT_EQ(items.size(), 2u);
    activateAccessibleObject(rt, items[1]);
    EXPECT_EQ(taps, (std::vector<std::string>{"front@50,50", "beneath@50,50"}));

    // Whether a handler lets a tap go on is known only once it runs, so the one beneath is
    // tapped where nothing covers it: the nearest free point of the grid over its box.
    taps.clear();
    activateAccessibleObject(rt, items[0]);
    EXPECT_EQ(taps, (std::vector<std::string>{"beneath@50,10"}));

    // Covered everywhere, it is out of reach.
    front->x = front->y = 0;
    front->removeSelf();
    auto cover = button(nullptr, 0, 0, 100, 100, "cover");
    EXPECT_EQ(reachable(), (Names{"cover"}));
    // A listener for touches alone covers nothing: the tap after a touch is dispatched anyway.
    cover->removeAllListeners();
    cover->addTouchListener([](const TouchEvent&) { return true; });
    EXPECT_EQ(reachable(), (Names{"beneath", "cover"}));
}

TEST_F(Accessibility, ATextBoxIsDescribedByTheLinesItShows) {
    // Two lines of a box made far taller: the ring and the probe stay on the text.
    auto text = described(rt.newTextBox(nullptr, "one two", 10, 10, 20, 200, "Helvetica", 10), Role::Button, "t");
    ASSERT_EQ(text->lines().size(), 2u);
    const auto items = reachableAccessibleObjects(rt, screen);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_DOUBLE_EQ(items[0].box.y, 10);
    EXPECT_DOUBLE_EQ(items[0].box.h, 20);
    EXPECT_DOUBLE_EQ(items[0].probe.y, 20);
}

}  // namespace
}  // namespace vl
