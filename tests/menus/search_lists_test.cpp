#include "menus/search_lists.h"

#include <cmath>

#include "menus/menu_bar.h"
#include "tests/menus/menus_fixture.h"

namespace vl::test {
namespace {

// On a 480 x 320 screen a holder's origin lies at (-100, -96), so at rest row i of a list
// spans y 4 + 30 (i - 1) to 34 + 30 (i - 1) and x 290 to 430.
class SearchListsTest : public MenusFixture {
protected:
    void SetUp() override {
        start("FirstPlay=1~DirectionStep=Step8~");
        selections.clear();
        run->console().clear();
    }
    void openBodyParts() {
        openMenu();
        tap(bodyPartEntryPoint());
    }
    void openSymptoms() {
        openMenu();
        tap(symptomEntryPoint());
    }
    // A point on the row that lies at screen row slot `slot` (1 = the top one) right now.
    static Point slotPoint(int slot) { return {360, 4 + 30.0 * (slot - 1) + 15}; }
    // Drags the list by `dy` with one move and lets go where the finger stopped (no glide),
    // then waits for any spring-back.
    void drag(double dy, Point from = {360, 200}) {
        run->touch(TouchPhase::Began, from.x, from.y);
        run->touch(TouchPhase::Moved, from.x, from.y + dy);
        run->touch(TouchPhase::Ended, from.x, from.y + dy);
        advance(450);
    }
    // Screen y of the list's first row top.
    static double firstRowTop(const ListView& list) { return list.rows().front().group->contentBounds().y; }
};

TEST_F(SearchListsTest, EveryRowOfBothTablesIsMadeWithTheChartInTableOrder) {
    MenusState& m = menus();
    ASSERT_TRUE(m.bodyPartList && m.symptomList);
    ASSERT_EQ(m.bodyPartList->rows().size(), 74u);
    ASSERT_EQ(m.symptomList->rows().size(), 99u);
    EXPECT_EQ(m.bodyPartList->rows().front().text, "Abdomen");
    EXPECT_EQ(m.bodyPartList->rows().back().text, "Wrists");
    EXPECT_EQ(m.symptomList->rows().back().text, "Weak Legs");
    EXPECT_EQ(m.bodyPartList->view()->parent(), m.bodyPartHolder.get());
    EXPECT_EQ(m.symptomList->view()->parent(), m.symptomHolder.get());
    // The symptom holder's panel is the image named SymptomsListed, beneath its list.
    EXPECT_EQ(m.SymptomsListed->asset(), "menu_LargeList.png");
    EXPECT_EQ(m.SymptomsListed->name, "SymptomsListed");
    EXPECT_EQ(m.SymptomsListed->parent(), m.symptomHolder.get());
    EXPECT_EQ(m.symptomHolder->children().front().get(), m.SymptomsListed.get());
    EXPECT_EQ(centre(*m.bodyPartPanel).x, 335);
    EXPECT_EQ(centre(*m.bodyPartPanel).y, 172);
    EXPECT_EQ(centre(*m.SymptomsListed).y, 194);

    // A row: listItemBg.png with its top-left corner at the row origin, then the label.
    const ListViewRow& row = *m.symptomList->row(1);
    const Box rowBox = row.group->children().front()->contentBounds();
    EXPECT_EQ(rowBox.x, 290);
    EXPECT_EQ(rowBox.y, 4);
    EXPECT_EQ(dynamic_cast<const ImageObject&>(*row.group->children().front()).asset(), "listItemBg.png");
    const auto& label = dynamic_cast<const TextObject&>(*row.group->children().back());
    EXPECT_EQ(label.text(), "Acne or Pimples");
    EXPECT_EQ(label.font(), kSystemFont);
    EXPECT_EQ(label.size(), 16);
    EXPECT_EQ(label.color, (Color{255, 255, 255, 255}));
    EXPECT_EQ(label.x, std::floor(label.width() / 2) - kSearchLabelStart);
    EXPECT_EQ(label.y, 15);
}

TEST_F(SearchListsTest, ChoosingARowClosesTheMenusAndSelectsItsVertebra) {
    openBodyParts();
    tap(slotPoint(1));
    EXPECT_EQ(selections, std::vector<std::string>{"L2"});
    EXPECT_EQ(console(), (std::vector<std::string>{"Zoom In = false menudropDownList", "This is self.id 1",
                                                   "MenusGoAway Touched", "L2_Selected"}));
    MenusState& m = menus();
    EXPECT_FALSE(m.menuOpen);
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
    EXPECT_EQ(m.lastBodyPartRow, 1);
    advance(100);
    EXPECT_GT(m.dropDown->alpha, 0);
    EXPECT_GT(chart->dimLayer->alpha, 0);
    advance(120);
    EXPECT_EQ(m.dropDown->alpha, 0);
    EXPECT_EQ(chart->dimLayer->alpha, 0);

    // A touch at the left end of the first row's label, next to the entries: the tap that
    // follows it must not bring a list back into the closing menu.
    openBodyParts();
    const Point underEntry{253, 19};
    ASSERT_FALSE(m.bodyPartEntry->contentBounds().contains(underEntry));
    run->touch(TouchPhase::Began, underEntry.x, underEntry.y);
    run->touch(TouchPhase::Ended, underEntry.x, underEntry.y);
    EXPECT_EQ(selections.back(), "L2");
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
    advance(250);
    openMenu();
    EXPECT_EQ(m.bodyPartHolder->alpha, 0);
}

TEST_F(SearchListsTest, RowsLeadToTheirTablesVertebrae) {
    struct Case {
        bool symptoms;
        int slot;
        const char* vertebra;
    };
    // Body part 27 and symptom 40 are both "Gallbladder": T4 either way.
    for (const Case c : {Case{false, 2, "T9"}, Case{true, 1, "T11"}, Case{true, 3, "C2"}}) {
        c.symptoms ? openSymptoms() : openBodyParts();
        tap(slotPoint(c.slot));
        EXPECT_EQ(selections.back(), c.vertebra);
        advance(250);
    }
    openBodyParts();
    drag(-30 * 26);  // row 27 at the top
    tap(slotPoint(1));
    EXPECT_EQ(menus().lastBodyPartRow, 27);
    EXPECT_EQ(selections.back(), "T4");
    advance(250);
    openSymptoms();
    drag(-30 * 39);
    tap(slotPoint(1));
    EXPECT_EQ(menus().lastSymptomRow, 40);
    EXPECT_EQ(selections.back(), "T4");
}

TEST_F(SearchListsTest, ChoosingTheSelectedVertebraClosesTheMenusAndChangesNothingElse) {
    openBodyParts();
    tap(slotPoint(1));  // L2
    advance(250);
    const auto children = chart->localGroup->numChildren();
    openBodyParts();
    tap(slotPoint(1));
    EXPECT_EQ(selections, (std::vector<std::string>{"L2", "L2"}));
    EXPECT_FALSE(menus().menuOpen);
    EXPECT_EQ(chart->localGroup->numChildren(), children);  // no new symptom image
}

TEST_F(SearchListsTest, ScrolledToTheEndTheLastRowsLie96AboveTheBottomAndCanBeChosen) {
    openBodyParts();
    drag(-2500);  // well past the end: it springs back to the end
    const ListView& body = *menus().bodyPartList;
    const Box last = body.rows().back().group->children().front()->contentBounds();
    EXPECT_DOUBLE_EQ(last.y + last.h, metrics().edgeBottom - 96);
    tap({360, last.y + 15});
    EXPECT_EQ(selections.back(), "T1");  // "Wrists"
    EXPECT_EQ(menus().lastBodyPartRow, 74);
    advance(250);

    openSymptoms();
    drag(-3000);
    const ListView& symptoms = *menus().symptomList;
    const Box lastSymptom = symptoms.rows().back().group->children().front()->contentBounds();
    EXPECT_DOUBLE_EQ(lastSymptom.y + lastSymptom.h, metrics().edgeBottom - 96);
    tap({360, lastSymptom.y + 15});
    EXPECT_EQ(selections.back(), "L5");  // "Weak Legs"
    EXPECT_EQ(menus().lastSymptomRow, 99);
}

TEST_F(SearchListsTest, ADragOfTenUnitsOrATouchThatLeavesTheRowChoosesNothing) {
    openBodyParts();
    const ListView& list = *menus().bodyPartList;
    // Up 10 inside the range: the list follows one for one.
    drag(-10, slotPoint(3));
    EXPECT_EQ(firstRowTop(list), 4 - 10);
    // Down 10 from near the top: half of it beyond the top end, and back.
    drag(12, slotPoint(3));
    EXPECT_EQ(firstRowTop(list), 4);
    // Starts on a row, ends beside it.
    run->touch(TouchPhase::Began, 360, 49);
    run->touch(TouchPhase::Moved, 460, 49);
    run->touch(TouchPhase::Ended, 460, 49);
    EXPECT_TRUE(selections.empty());
    EXPECT_TRUE(menus().menuOpen);
    // 9 units still choose: row 3, "Ankles".
    drag(-9, slotPoint(3));
    EXPECT_EQ(selections, std::vector<std::string>{"L5"});
}

TEST_F(SearchListsTest, DraggingTheFirstRowDownMovesHalfAndSpringsBackIn400ms) {
    openBodyParts();
    const ListView& list = *menus().bodyPartList;
    const Point p = slotPoint(1);
    run->touch(TouchPhase::Began, p.x, p.y);
    run->touch(TouchPhase::Moved, p.x, p.y + 60);
    EXPECT_EQ(firstRowTop(list), 4 + 30);
    run->touch(TouchPhase::Ended, p.x, p.y + 60);
    const double t0 = rt().now();
    advance(200);
    const double progress = (rt().frameCount() * 1000.0 / 60.0 - t0) / 400;
    EXPECT_NEAR(firstRowTop(list), 4 + 30 * (1 - ease(Easing::OutQuad, progress)), 1e-9);
    rt().advanceTo(t0 + 399);
    EXPECT_GT(firstRowTop(list), 4);
    rt().advanceTo(t0 + 420);
    EXPECT_EQ(firstRowTop(list), 4);
    EXPECT_TRUE(selections.empty());
}

TEST_F(SearchListsTest, EachListKeepsItsOwnScrollPositionWhileTheSceneLives) {
    openBodyParts();
    drag(-300);
    tap(symptomEntryPoint());
    EXPECT_EQ(firstRowTop(*menus().symptomList), 4);
    tap(slotPoint(1));  // symptom 1
    EXPECT_EQ(selections.back(), "T11");
    advance(250);
    openMenu();
    EXPECT_EQ(menus().bodyPartHolder->alpha, 0);
    tap(bodyPartEntryPoint());
    EXPECT_EQ(firstRowTop(*menus().bodyPartList), 4 - 300);
    tap(slotPoint(1));  // row 11, "Bronchial Tubes"
    EXPECT_EQ(menus().lastBodyPartRow, 11);
    EXPECT_EQ(selections.back(), "T3");
}

}  // namespace
}  // namespace vl::test
