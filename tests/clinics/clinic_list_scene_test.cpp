// The clinic lists against the feed server on loopback: a successful list for each state, the
// 120 ms row touch into the detail, the actions from a downloaded feed, leaving by the back
// control and the back key, and opening the same list again.

#include "clinics/clinic_list_scene.h"

#include "tests/clinics/clinic_finder_fixture.h"
#include "tests/support/dump_json.h"

namespace vl::test {
namespace {

const std::vector<TestClinic> kKentucky = {
    {"Ashford Bend", "740 River Landing Rd, Ashford Bend, KY", "(502) 555-0121",
     "http://127.0.0.1:8642/book/ky-ashford-bend.html", "http://127.0.0.1:8642/clinics/ky-ashford-bend.html",
     "https://maps.example.org/?q=740+River+Landing+Rd"},
    {"Bluegate &amp; Sons", "19 Paddock Lane,\n      Bluegate, KY", "(859)  555-0156",
     "https://book.example.org/bluegate", std::nullopt, "geo:38.2,-84.5"},
    {"Copper Hollow", "3305 Ridge Pike, Copper Hollow, KY", "606.555.0172", std::nullopt, "https://copper.example.org/",
     "javascript:alert(document.cookie)"},
};

class ClinicList : public ClinicFinderTest {
protected:
    void SetUp() override {
        writeFeed("IL", feedOf({{"Oakhaven", "1 Elm St, Oakhaven, IL", "(217) 555-0100"},
                                {"Sable Creek", "2 Oak St, Sable Creek, IL", "(217) 555-0101"}}));
        writeFeed("KY", feedOf(kKentucky));
        writeFeed("TX", feedOf({{"Amberfield", "9 Mesa Dr, Amberfield, TX", "(512) 555-0190"}}));
        start();
    }

    const TextObject* row(const std::string& name) { return textShowing(name); }
    void touchRow(const std::string& name) { tapOn(row(name)); }
    const TextObject* detailName() {
        const TextObject* found = nullptr;
        for (const TextObject* t : texts())
            if (t->font() == "Helvetica-Bold" && t->size() == 18 && t->color == Color{247, 174, 41, 255}) found = t;
        return found;
    }
    void tapArea(const std::string& name) { tapOn(named(name)); }
};

TEST_F(ClinicList, EachStateListsItsOwnFeedInOrder) {
    struct Case {
        const char* scene;
        std::vector<std::string> names;
    };
    for (const Case& c : {Case{"RuduZUzodo", {"Oakhaven", "Sable Creek"}},
                          Case{"RuduZUzodo-KY", {"Ashford Bend", "Bluegate & Sons", "Copper Hollow"}},
                          Case{"RuduZUzodo-TX", {"Amberfield"}}}) {
        SCOPED_TRACE(c.scene);
        open("Spine");
        device().setActivityIndicator(true);
        open(c.scene);
        ASSERT_EQ(scene(), c.scene);
        EXPECT_FALSE(device().alertShowing());
        EXPECT_FALSE(device().activityIndicator());
        EXPECT_EQ(savedResume(), c.scene);
        std::vector<std::string> shown;
        double lastY = -1e9;
        for (const TextObject* t : texts()) {
            if (t->font() != "Helvetica-Bold" || t->size() != 18) continue;
            if (t->text().empty()) continue;  // the detail's name, empty until a clinic is chosen
            shown.push_back(t->text());
            EXPECT_GT(t->contentBounds().y, lastY) << "rows stack downwards in feed order";
            lastY = t->contentBounds().y;
        }
        EXPECT_EQ(shown, c.names);
    }
}

TEST_F(ClinicList, ShowsItsFurnitureHeadingAndInstructions) {
    open("RuduZUzodo-KY");
    const ImageObject* frame = image("Find_ListBox.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->x, 140);
    EXPECT_EQ(frame->y, 160);
    EXPECT_DOUBLE_EQ(frame->xScale, 0.9);
    const ImageObject* picture = image("Find_Book.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->alpha, 0);
    EXPECT_NE(textShowing("Scroll down to find the "), nullptr);
    EXPECT_NE(textShowing("Tap the office location "), nullptr);
    // At 3:2 the instructions' 24-character lines fit on screen.
    EXPECT_NE(textShowing("get driving directions. "), nullptr);
    EXPECT_EQ(image("BG.png")->xScale, -1);
}

// The list view of the design: 220 x 200 from (31, 60), clipped by the frame's mask, 80-high
// rows with a transparent white background that turns white at 100/255 while pressed.
TEST_F(ClinicList, RowsSitInTheMaskedBoxAndLightUpWhilePressed) {
    open("RuduZUzodo-KY");
    const Group* view = nullptr;
    for (const DisplayObject* o : objects())
        if (o->kind() == ObjectKind::Group && static_cast<const Group*>(o)->mask) view = static_cast<const Group*>(o);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->x, 31);
    EXPECT_EQ(view->y, 60);
    EXPECT_EQ(view->mask->asset, "Find_ListBox_MASK.png");
    EXPECT_EQ(view->parent(), run->host().scenes().currentGroup().get());
    const TextObject* first = row("Ashford Bend");
    const TextObject* second = row("Bluegate & Sons");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NEAR(second->contentBounds().y - first->contentBounds().y, 80, 1e-9);
    EXPECT_NEAR(first->contentBounds().x, 31 + 12, 1e-9);

    // The shown background of the first row: its visible rectangles' fill.
    const Group* firstRow = first->parent();
    auto shownFills = [&] {
        std::vector<int> alphas;
        for (const auto& child : firstRow->children())
            if (child->kind() == ObjectKind::Rect && child->isVisible && child->alpha > 0)
                alphas.push_back(static_cast<const RectObject&>(*child).fill.a);
        return alphas;
    };
    EXPECT_EQ(shownFills(), std::vector<int>{0});
    const Box b = first->contentBounds();
    run->touch(TouchPhase::Began, b.x + 5, b.y + 5);
    EXPECT_EQ(shownFills(), std::vector<int>{100});
    run->touch(TouchPhase::Ended, b.x + 5, b.y + 5);
    EXPECT_EQ(shownFills(), std::vector<int>{0});
}

TEST_F(ClinicList, RowTextsAreCutAndNormalised) {
    open("RuduZUzodo-KY");
    EXPECT_NE(textShowing("19 Paddock Lane,\nBluegate, KY"), nullptr);
    EXPECT_NE(textShowing("(859) 555-0156"), nullptr);
}

TEST_F(ClinicList, ARowTouchShowsTheClinic120msLater) {
    open("RuduZUzodo-KY");
    // The row counts from the moment the finger lands, held or not.
    const Box b = row("Ashford Bend")->contentBounds();
    run->touch(TouchPhase::Began, b.x + b.w / 2, b.y + b.h / 2);
    advance(119);
    ASSERT_NE(detailName(), nullptr);
    EXPECT_EQ(detailName()->text(), "");
    EXPECT_EQ(image("Find_Book.png")->alpha, 0);
    advance(1);
    EXPECT_EQ(detailName()->text(), "Ashford Bend");
    EXPECT_EQ(image("Find_Book.png")->alpha, 1);
    run->touch(TouchPhase::Ended, b.x + b.w / 2, b.y + b.h / 2);
    advance(200);
    EXPECT_EQ(detailName()->text(), "Ashford Bend");
    // The heading and instructions give way to the detail.
    for (const char* line : {"Scroll down to find the ", "Tap the office location "}) {
        const TextObject* t = textShowing(line);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->parent()->alpha, 0) << line;
    }
}

TEST_F(ClinicList, OfTwoRowsTouchedWithin120msTheSecondIsShown) {
    open("RuduZUzodo-KY");
    touchRow("Ashford Bend");
    advance(60);
    touchRow("Copper Hollow");
    advance(60);
    EXPECT_EQ(detailName()->text(), "Copper Hollow");
    advance(60);
    EXPECT_EQ(detailName()->text(), "Copper Hollow");
}

TEST_F(ClinicList, TheFourActionsUseTheChosenClinicsAddresses) {
    open("RuduZUzodo-KY");
    touchRow("Ashford Bend");
    advance(120);
    tapArea("CallClinic");
    EXPECT_EQ(device().vibrations(), 1);
    tapArea("Map");
    EXPECT_EQ(device().opened(),
              (std::vector<std::string>{"tel:(502) 555-0121", "https://maps.example.org/?q=740+River+Landing+Rd"}));
    tapArea("BookOnline");
    ASSERT_TRUE(device().webOverlay());
    EXPECT_EQ(device().webOverlay()->url, "http://127.0.0.1:8642/book/ky-ashford-bend.html");
    tapImage("CloseButton.png");
    EXPECT_FALSE(device().webOverlay());
    tapArea("VisitingWebsite");
    ASSERT_TRUE(device().webOverlay());
    EXPECT_EQ(device().webOverlay()->url, "http://127.0.0.1:8642/clinics/ky-ashford-bend.html");
}

TEST_F(ClinicList, DecodedValuesReachTheDetailAndTheDialler) {
    open("RuduZUzodo-KY");
    touchRow("Bluegate & Sons");
    advance(120);
    EXPECT_EQ(detailName()->text(), "Bluegate & Sons");
    tapArea("CallClinic");
    EXPECT_EQ(device().opened(), std::vector<std::string>{"tel:(859)  555-0156"}) << "dialled as read, unnormalised";
    // No enclosure in this item: the website area is inert.
    tapArea("VisitingWebsite");
    EXPECT_FALSE(device().webOverlay());
}

TEST_F(ClinicList, AScriptMapAddressFromTheFeedDoesNothingVisible) {
    open("RuduZUzodo-KY");
    touchRow("Copper Hollow");
    advance(120);
    run->console().clear();
    tapArea("Map");
    EXPECT_TRUE(device().opened().empty());
    EXPECT_FALSE(device().webOverlay());
    ASSERT_EQ(consoleLines().size(), 1u);
    EXPECT_NE(consoleLines()[0].find("javascript:"), std::string::npos);
    // Its other actions still work.
    tapArea("VisitingWebsite");
    ASSERT_TRUE(device().webOverlay());
    EXPECT_EQ(device().webOverlay()->url, "https://copper.example.org/");
}

TEST_F(ClinicList, BackKeyWithAnOverlayOpenClosesItAndReturnsAfter100ms) {
    open("RuduZUzodo-KY");
    touchRow("Ashford Bend");
    advance(120);
    tapArea("BookOnline");
    ASSERT_TRUE(device().webOverlay());
    key("back", "up");
    advance(Runtime::kFrameMs);
    EXPECT_FALSE(device().webOverlay());
    EXPECT_TRUE(device().activityIndicator());
    EXPECT_EQ(row("(502) 555-0121"), nullptr) << "the list view goes at once";
    EXPECT_EQ(detailName()->text(), "Ashford Bend") << "the rest stays until the change";
    EXPECT_EQ(scene(), "RuduZUzodo-KY");
    advance(100);
    EXPECT_EQ(scene(), "Spine");
    EXPECT_TRUE(run->systemKeys().empty());
    // Its listeners went with it: the back key now has the platform's own effect.
    key("back", "up");
    EXPECT_EQ(run->systemKeys().size(), 1u);
}

TEST_F(ClinicList, BackControlTwiceWithin100msReturnsOnce) {
    open("RuduZUzodo-KY");
    const int before = run->host().scenes().scenesOpened();
    tapImage("Find_Back.png");
    EXPECT_TRUE(device().activityIndicator());
    EXPECT_EQ(row("Ashford Bend"), nullptr);
    advance(50);
    tapImage("Find_Back.png");
    advance(99);
    EXPECT_EQ(scene(), "Spine");
    EXPECT_EQ(run->host().scenes().scenesOpened(), before + 1);
}

TEST_F(ClinicList, ARowTimerFiringAfterLeavingChangesNothing) {
    open("RuduZUzodo-KY");
    touchRow("Ashford Bend");
    advance(20);
    tapImage("Find_Back.png");
    advance(100);
    ASSERT_EQ(scene(), "Spine");
    const nlohmann::json before = test::parseDump(run->dump());
    advance(1);  // the row timer falls due at 120 ms
    const nlohmann::json after = test::parseDump(run->dump());
    ASSERT_FALSE(before["objects"].empty());
    EXPECT_EQ(before["objects"], after["objects"]);
}

TEST_F(ClinicList, OpeningTheSameListTwiceRebuildsItAndRecordsItAgain) {
    open("RuduZUzodo-KY");
    const std::uint64_t firstId = row("Ashford Bend")->id();
    touchRow("Ashford Bend");
    advance(120);
    open("Spine");
    EXPECT_EQ(savedResume(), "Spine");
    const std::size_t requests = server.requestCount();
    open("RuduZUzodo-KY");
    EXPECT_EQ(server.requestCount(), requests + 1) << "downloaded afresh";
    EXPECT_EQ(savedResume(), "RuduZUzodo-KY");
    ASSERT_NE(row("Ashford Bend"), nullptr);
    EXPECT_NE(row("Ashford Bend")->id(), firstId);
    EXPECT_EQ(detailName()->text(), "") << "a fresh scene shows no clinic";
}

TEST_F(ClinicList, AnEmptyChannelIsAnEmptyListWithoutAlert) {
    writeFeed("TX", "<rss version=\"2.0\"><channel><title>none yet</title></channel></rss>");
    open("RuduZUzodo-TX");
    EXPECT_FALSE(device().alertShowing());
    EXPECT_EQ(row("Amberfield"), nullptr);
    tapImage("Find_Back.png");
    advance(100);
    EXPECT_EQ(scene(), "Spine");
}

// Texts from the feed reach the dump as they reach the screen, whatever bytes they hold: the
// dump stays valid JSON and reads back as the text shown, bytes that are not UTF-8 as U+FFFD.
TEST_F(ClinicList, OutsideTextsReadBackFromTheDumpAsShown) {
    writeFeed("TX", feedOf({{"Say \"hi\" \\o/ &#1;&#x1F;&#127;", "caf\xC3\xA9 \xC3( \xFF\xFE end",
                             "line\\n &quot;&apos;&lt;/script&gt;"}}));
    open("RuduZUzodo-TX");
    const nlohmann::json dump = parseDump(run->dump());
    std::vector<std::string> shown;
    for (const nlohmann::json& o : dump["objects"])
        if (o["kind"] == "text") shown.push_back(o["text"].get<std::string>());
    for (const char* expected :
         {"Say \"hi\" \\o/ \x01\x1F\x7F", "caf\u00E9 \uFFFD( \uFFFD\uFFFD end", "line\\n \"'</script>"}) {
        EXPECT_NE(std::find(shown.begin(), shown.end(), expected), shown.end()) << expected;
    }
}

TEST_F(ClinicList, TakesEveryKeyWhileShown) {
    open("RuduZUzodo-KY");
    key("menu", "down");
    key("menu", "up");
    key("back", "down");
    advance(100);
    EXPECT_EQ(scene(), "RuduZUzodo-KY");
    EXPECT_TRUE(run->systemKeys().empty());
}

}  // namespace
}  // namespace vl::test
