#include "platform/ui/keyboard_focus.h"

#include <gtest/gtest.h>

#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

class KeyboardFocusTest : public ::testing::Test {
protected:
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    std::vector<KeyEvent> fellThrough;
    std::vector<std::string> taps;
    KeyboardFocus focus{rt, Box{0, 0, 480, 320}};
    int changes = 0;

    void SetUp() override {
        rt.onUnhandledKey = [this](const KeyEvent& e) { fellThrough.push_back(e); };
        focus.onChange = [this] { ++changes; };
    }
    std::shared_ptr<RectObject> button(double x, const std::string& name) {
        auto r = rt.newRect(nullptr, x, 10, 40, 20);
        r->role = Role::Button;
        r->accessibleName = name;
        r->addTapListener([this, name](const TapEvent&) {
            taps.push_back(name);
            return true;
        });
        return r;
    }
    void press(const std::string& key) {
        rt.key(key, "down");
        rt.key(key, "up");
    }
    std::string focused() {
        const auto f = focus.focused();
        return f ? f->name : "";
    }
};

TEST_F(KeyboardFocusTest, TabAndShiftTabGoRoundTheControlsAndTheKeysActivate) {
    button(10, "a");
    auto b = button(100, "b");
    button(200, "c");
    // Text is read, not focused.
    auto caption = rt.newText(nullptr, "caption", 300, 10, "Helvetica", 10);
    caption->role = Role::Text;
    caption->accessibleName = "caption";

    EXPECT_EQ(focused(), "");
    EXPECT_EQ(focus.ringBox(), std::nullopt);
    // Moving the ring is a change of the picture, though the display tree stays as it was.
    rt.clearRedraw();
    ASSERT_FALSE(rt.needsRedraw());
    press("tab");
    EXPECT_TRUE(rt.needsRedraw());
    rt.clearRedraw();
    press("shift+tab");
    const struct {
        const char* key;
        const char* after;
    } steps[] = {{"tab", "a"},       {"tab", "b"},       {"tab", "c"},   {"tab", "a"},
                 {"shift+tab", "c"}, {"shift+tab", "b"}, {"space", "b"}, {"return", "b"}};
    for (const auto& s : steps) {
        press(s.key);
        EXPECT_EQ(focused(), s.after) << s.key;
    }
    EXPECT_EQ(taps, (std::vector<std::string>{"b", "b"}));
    const auto ring = focus.ringBox();
    ASSERT_TRUE(ring);
    EXPECT_DOUBLE_EQ(ring->x, 100);
    EXPECT_DOUBLE_EQ(ring->w, 40);
    EXPECT_GE(changes, 8);

    // The keys it takes never reach the platform's default, their "up" phase neither; others do.
    press("back");
    ASSERT_EQ(fellThrough.size(), 2u);
    EXPECT_EQ(fellThrough[0].keyName, "back");

    // A control that leaves the stage takes the focus (and the ring) with it; tab starts over.
    b->removeSelf();
    EXPECT_EQ(focused(), "");
    EXPECT_EQ(focus.ringBox(), std::nullopt);
    press("return");
    EXPECT_EQ(taps.size(), 2u);
    press("tab");
    EXPECT_EQ(focused(), "a");
}

TEST_F(KeyboardFocusTest, WithNothingToFocusTheKeysDoNothing) {
    press("tab");
    press("return");
    press("down");
    EXPECT_EQ(focused(), "");
    EXPECT_TRUE(fellThrough.empty());
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace vl
