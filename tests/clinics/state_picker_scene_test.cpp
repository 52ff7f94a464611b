// The state picker: its display, the three state buttons and their delays, the back control,
// the hardware back key, and what it leaves behind.

#include "clinics/state_picker_scene.h"

#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

// Each test calls start() itself before openPicker(), which leaves it room to set the screen width
// first.
class StatePicker : public ClinicFinderTest {
protected:
    void SetUp() override {
        // The lists the picker leads to need feeds; an empty channel is enough here.
        for (const char* state : {"IL", "KY", "TX"}) writeFeed(state, "<rss><channel></channel></rss>");
    }
    void openPicker() {
        open("RuduZUzodo_PickLocation");
        ASSERT_EQ(scene(), "RuduZUzodo_PickLocation");
    }
};

TEST_F(StatePicker, LaysOutAgainstTheVisibleEdgesOfAWideScreen) {
    // The content is 480 units wide, so (568 - 480) / 2 = 44 units lie beyond it on either side.
    // That gives the edges -44 and 480 + 44 = 524. The width has to be set before start().
    screenWidth = 1136;  // scale 2: visible 568 x 320, edgeLeft -44, edgeRight 524
    start();
    openPicker();
    const ImageObject* bg = image("BG.png");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->x, 240);
    EXPECT_EQ(bg->y, 160);
    EXPECT_EQ(bg->xScale, -1);  // mirrored
    const ImageObject* back = image("Find_Back.png");
    ASSERT_NE(back, nullptr);
    // The back control and the logo hang on the visible left edge and move with the screen's
    // width, here to 61 and 1. The state buttons below keep fixed content positions.
    EXPECT_EQ(back->x, -44 + 105);
    EXPECT_EQ(back->y, 25);
    EXPECT_DOUBLE_EQ(back->xScale, 1.2);
    const ImageObject* logo = image("logo.png");
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->x, -44 + 45);
    EXPECT_EQ(logo->y, 290);
    EXPECT_DOUBLE_EQ(logo->xScale, 0.45);
    int i = 0;
    for (const char* asset : {"Find_IL.png", "Find_KY.png", "Find_TX.png"}) {
        const ImageObject* b = image(asset);
        ASSERT_NE(b, nullptr) << asset;
        // The counter goes up inside this check, once per asset, which gives 100, 240 and 380.
        // Using i++ a second time in the loop body would shift the expected places.
        EXPECT_EQ(b->x, 100 + 140 * i++) << asset;
        EXPECT_EQ(b->y, 160) << asset;
        EXPECT_DOUBLE_EQ(b->yScale, 1.3) << asset;
    }
    const TextObject* prompt = textShowing("Pick your state to find a location near you.");
    ASSERT_NE(prompt, nullptr);
    EXPECT_EQ(prompt->font(), "Helvetica-Bold");
    EXPECT_EQ(prompt->size(), 16);
    EXPECT_EQ(prompt->color, (Color{247, 174, 41, 255}));
    const Box pb = prompt->contentBounds();
    // The prompt's centre is compared and not its left edge, so the check holds whatever width the
    // text is measured at.
    EXPECT_NEAR(pb.x + pb.w / 2, 240, 1e-9);
    EXPECT_NEAR(pb.y, 90, 1e-9);
    // The copyright notice: a 200 x 107 box from (edgeRight - 310, edgeBottom - 10).
    const TextObject* notice = nullptr;
    // The notice is found by its form, boxed text of size 6, and not by its wording. If several
    // texts matched, the last one would be taken.
    for (const TextObject* t : texts())
        if (t->isBox() && t->size() == 6) notice = t;
    ASSERT_NE(notice, nullptr);
    EXPECT_NEAR(notice->contentBounds().x, 524 - 310, 1e-9);
    EXPECT_NEAR(notice->contentBounds().y, 310, 1e-9);
    EXPECT_DOUBLE_EQ(notice->alpha, 0.6);
}

TEST_F(StatePicker, RecordsItselfAndHidesTheIndicator) {
    start();
    // Turned on beforehand, since an indicator that was off from the start would prove nothing
    // about the picker hiding it.
    device().setActivityIndicator(true);
    openPicker();
    EXPECT_EQ(savedResume(), "RuduZUzodo_PickLocation");
    EXPECT_FALSE(device().activityIndicator());
}

TEST_F(StatePicker, IllinoisOpensAtOnceKentuckyAndTexasAfter100ms) {
    start();
    struct Case {
        const char* asset;
        const char* scene;
        double delay;
    };
    for (const Case& c : {Case{"Find_IL.png", "RuduZUzodo", 0}, Case{"Find_KY.png", "RuduZUzodo-KY", 100},
                          Case{"Find_TX.png", "RuduZUzodo-TX", 100}}) {
        SCOPED_TRACE(c.asset);
        // Going through Spine makes the picker be entered afresh each time and not straight from
        // the list that the previous round opened.
        open("Spine");
        openPicker();
        tapImage(c.asset);
        if (c.delay > 0) {
            // One millisecond before the delay the picker must still be there, and the next one
            // brings the list. With a delay of 0 no time passes at all, so the change must come
            // from the tap itself.
            advance(c.delay - 1);
            EXPECT_EQ(scene(), "RuduZUzodo_PickLocation");
            advance(1);
        }
        EXPECT_EQ(scene(), c.scene);
        EXPECT_FALSE(device().activityIndicator());
        EXPECT_EQ(savedResume(), c.scene);
    }
}

TEST_F(StatePicker, KentuckyThenTexasWithin100msOpensBothInTurn) {
    start();
    openPicker();
    tapImage("Find_KY.png");
    // Kentucky is tapped at 0 ms and due at 100, Texas is tapped at 50 and due at 150. The second
    // tap does not cancel the first, and the Texas timer still fires after the picker has been
    // left for Kentucky.
    advance(50);
    tapImage("Find_TX.png");
    advance(50);
    EXPECT_EQ(scene(), "RuduZUzodo-KY");
    advance(50);
    EXPECT_EQ(scene(), "RuduZUzodo-TX");
}

TEST_F(StatePicker, BackControlShowsTheIndicatorAndAsksForSpine100msLater) {
    start();
    openPicker();
    const int built = run->host().scenes().scenesOpened();
    tapImage("Find_Back.png");
    EXPECT_TRUE(device().activityIndicator());
    advance(99);
    EXPECT_EQ(scene(), "RuduZUzodo_PickLocation");
    advance(1);
    EXPECT_EQ(scene(), "Spine");
    // The number of opened scenes grows by exactly one, so Spine is not built twice on the way
    // back.
    EXPECT_EQ(run->host().scenes().scenesOpened(), built + 1);
    // The chart hides the indicator 100 ms after it is built.
    advance(100);
    EXPECT_FALSE(device().activityIndicator());
}

TEST_F(StatePicker, BackKeyLeavesOnTheNextFrameOnlyWhenReleased) {
    start();
    openPicker();
    key("back", "down");
    advance(50);
    EXPECT_EQ(scene(), "RuduZUzodo_PickLocation");
    // The overlay is put up between press and release so that leaving by the key can be seen to
    // take it down.
    device().showWebOverlay("http://127.0.0.1:1/", Box{25, 25, 430, 270});
    key("back", "up");
    EXPECT_EQ(scene(), "RuduZUzodo_PickLocation");  // never from inside the key event
    advance(Runtime::kFrameMs);
    EXPECT_EQ(scene(), "Spine");
    EXPECT_TRUE(device().activityIndicator());
    EXPECT_FALSE(device().webOverlay());
    // Neither the press nor the release was passed on to the system: the picker handled both.
    EXPECT_TRUE(run->systemKeys().empty());
}

TEST_F(StatePicker, TakesEveryKeyWhileShownAndNoneAfterItHasBeenLeft) {
    start();
    openPicker();
    for (const char* k : {"menu", "volumeUp", "search"}) {
        key(k, "down");
        key(k, "up");
    }
    // Twice the 100 ms that the picker's delayed changes take, so a key that had started one would
    // have shown its effect by now.
    advance(200);
    EXPECT_EQ(scene(), "RuduZUzodo_PickLocation");
    EXPECT_TRUE(run->systemKeys().empty());
    EXPECT_FALSE(device().activityIndicator());

    tapImage("Find_Back.png");
    advance(300);
    ASSERT_EQ(scene(), "Spine");
    key("back", "up");
    // Once the picker is gone, the release of the back key reaches the system, and just once. A
    // key listener left behind would have swallowed it.
    ASSERT_EQ(run->systemKeys().size(), 1u);
    EXPECT_EQ(run->systemKeys()[0].keyName, "back");
    advance(100);
    EXPECT_EQ(scene(), "Spine");
}

}  // namespace
}  // namespace vl::test
