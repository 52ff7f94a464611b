// The clinic list and detail on the screen shapes phones have (3:2, 16:9, 20:9, 19.5:9): names
// from the feed are shown whole inside their row and between the list frame and the screen's
// right edge, the list's texts stay on screen, the dimmer covers the whole visible screen, and
// addresses with blanks or letters outside ASCII open percent-encoded.

#include <algorithm>

#include "clinics/clinic_list_scene.h"
#include "platform/ui/paragraph_wrap.h"
#include "tests/clinics/clinic_finder_fixture.h"

namespace vl::test {
namespace {

struct ScreenSize {
    int w, h;
};
constexpr ScreenSize kScreens[] = {{960, 640}, {1334, 750}, {2400, 1080}, {2532, 1170}};

constexpr double kListLeft = 31, kRowWidth = 220, kNameLeft = 12;
constexpr double kLegibleMinimum = 12;
constexpr double kEps = 1e-6;

// Kentucky: names that fit, shrink, need two lines, and one with a line break inside.
const std::vector<TestClinic> kKentucky = {
    {"Oakhaven", "1 Elm St, Oakhaven, KY", "(502) 555-0100",
     "https://book.example.org/ask?clinic=Oak haven&amp;town=Caf\xC3\xA9", std::nullopt,
     "https://maps.example.org/?q=1420 Prairie View Rd|\"KY\""},
    {"Meridell Wellness - Ashford Bend", "740 River Landing Rd, Ashford Bend, KY", "(502) 555-0121"},
};
const std::vector<TestClinic> kTexas = {
    {"MERIDELL WELLNESS - WOODWARD MOUNT", "9 Mesa Dr, Woodward Mount, TX", "(512) 555-0190"},
    {"Meridell\nWellness - Bluegate", "19 Paddock Lane, Bluegate, TX", "(512) 555-0156"},
};

class ClinicScreenShapes : public ClinicFinderTest {
protected:
    void SetUp() override {
        writeFeed("IL", feedOf({{"Sable Creek", "2 Oak St, Sable Creek, IL", "(217) 555-0101"}}));
        writeFeed("KY", feedOf(kKentucky));
        writeFeed("TX", feedOf(kTexas));
    }

    // A fresh app on a screen of the given size, against the same server.
    void startOn(const ScreenSize& size) {
        screenWidth = size.w;
        screenHeight = size.h;
        if (server.port() == 0)
            start();
        else
            start(server.baseUrl());
    }
    const ContentMetrics& metrics() { return run->host().context().metrics; }

    // The row's name: white Helvetica-Bold 18 showing the title with its line breaks as blanks.
    const TextObject* rowName(const std::string& shown) {
        for (const TextObject* t : texts())
            if (t->text() == shown && t->font() == "Helvetica-Bold" && t->color == Color{255, 255, 255, 255}) return t;
        return nullptr;
    }
    const TextObject* detailName() {
        const TextObject* found = nullptr;
        for (const TextObject* t : texts())
            if (t->font() == "Helvetica-Bold" && t->size() == 18 && t->color == Color{247, 174, 41, 255}) found = t;
        return found;
    }
};

std::string asShown(std::string title) {
    std::replace(title.begin(), title.end(), '\n', ' ');
    return title;
}

TEST_F(ClinicScreenShapes, NamesShowWholeInTheirRowsAndInTheDetail) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        startOn(size);
        const ContentMetrics& m = metrics();
        for (const auto& [sceneName, clinics] :
             {std::pair{"RuduZUzodo-KY", &kKentucky}, std::pair{"RuduZUzodo-TX", &kTexas}}) {
            SCOPED_TRACE(sceneName);
            open(sceneName);
            ASSERT_EQ(scene(), sceneName);
            for (const TestClinic& clinic : *clinics) {
                const std::string shown = asShown(clinic.title);
                SCOPED_TRACE(shown);
                const TextObject* name = rowName(shown);
                ASSERT_NE(name, nullptr);
                const double drawnSize = name->size() * name->yScale;
                EXPECT_GE(drawnSize, kLegibleMinimum - kEps);
                EXPECT_EQ(name->xScale, name->yScale);  // shrunk, never squeezed
                EXPECT_LE(name->lines().size(), 2u);
                // Inside the row, from its left margin to the row's right end.
                const Point rowOrigin = name->parent()->contentTransform().apply({0, 0});
                const Box b = name->contentBounds();
                EXPECT_GE(b.x, kListLeft + kNameLeft - kEps);
                EXPECT_LE(b.x + b.w, kListLeft + kRowWidth + kEps);
                EXPECT_GE(b.y, rowOrigin.y - kEps);
                // The address beneath starts 29 below the row's top.
                EXPECT_LE(b.y + b.h, rowOrigin.y + 31);
                // Each line's glyphs fit the width they are drawn in.
                for (const std::string& line : name->lines())
                    EXPECT_LE(run->runtime().measurer().lineWidth(name->font(), name->size(), line) * name->xScale,
                              b.w + kEps);

                // The detail heading: between the list frame and the screen's right edge, above
                // the action picture.
                tapOn(name);
                advance(120);
                const TextObject* heading = detailName();
                ASSERT_NE(heading, nullptr);
                EXPECT_EQ(heading->text(), shown);
                EXPECT_GE(heading->size() * heading->yScale, kLegibleMinimum - kEps);
                EXPECT_LE(heading->lines().size(), 2u);
                const Box hb = heading->contentBounds();
                const Box frame = image("Find_ListBox.png")->contentBounds();
                const Box picture = image("Find_Book.png")->contentBounds();
                EXPECT_GE(hb.x, frame.x + frame.w);
                EXPECT_LE(hb.x + hb.w, m.edgeRight);
                EXPECT_LE(hb.y + hb.h, picture.y);
                EXPECT_GE(hb.y, m.edgeTop + 40);  // below the back control
                EXPECT_NEAR(hb.x + hb.w / 2, m.midX + 121, kEps);
                EXPECT_NEAR(hb.y, m.midY - 80, kEps);
            }
        }
        // The long names are the ones that had to change: shrunk on one line, or two lines.
        open("RuduZUzodo-TX");
        EXPECT_EQ(rowName(asShown(kTexas[0].title))->lines().size(), 2u);
        EXPECT_EQ(rowName(asShown(kTexas[1].title))->lines().size(), 1u);
        EXPECT_LT(rowName(asShown(kTexas[1].title))->yScale, 1);
        open("RuduZUzodo-KY");
        EXPECT_EQ(rowName("Oakhaven")->yScale, 1);
    }
}

// The heading and the instructions each wrap at 24 characters where that keeps every line on
// the visible screen, at fewer only where a line would pass the right edge: the instructions
// at 24 on every shape, the heading at 24 on the wide shapes and shorter at 3:2, where its
// "Meridell Wellness Center " would touch the edge.
TEST_F(ClinicScreenShapes, TheListsTextsStayOnTheVisibleScreen) {
    const std::string heading = "Scroll down to find the Meridell Wellness Center nearest you.";
    const std::string instructions =
        "Tap the office location to get more information, book an appointment, and get driving directions.";
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        startOn(size);
        const ContentMetrics& m = metrics();
        open("RuduZUzodo");
        std::string headingShown, instructionsShown;
        for (const TextObject* t : texts()) {
            if (t->size() != 16) continue;
            std::string line = t->text();
            (t->font() == "Helvetica-Bold" ? headingShown : instructionsShown) += line;
            while (!line.empty() && line.back() == ' ') line.pop_back();
            const Box b = t->contentBounds();
            EXPECT_GE(b.x, 290 - kEps) << line;
            EXPECT_LE(b.x + run->runtime().measurer().lineWidth(t->font(), 16, line), m.edgeRight) << line;
        }
        // Nothing lost on the way.
        EXPECT_EQ(headingShown, heading + " ");
        EXPECT_EQ(instructionsShown, instructions + " ");
        for (const std::string& line : wrapParagraph(instructions, 24)) EXPECT_NE(textShowing(line), nullptr) << line;
        const bool wide = m.visibleWidth > 560;
        EXPECT_EQ(textShowing("Meridell Wellness Center ") != nullptr, wide);
        if (wide) {
            for (const std::string& line : wrapParagraph(heading, 24)) EXPECT_NE(textShowing(line), nullptr) << line;
        }
    }
}

TEST_F(ClinicScreenShapes, TheDimmerCoversTheScreenAndAddressesOpenPercentEncoded) {
    for (const ScreenSize& size : kScreens) {
        SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
        startOn(size);
        const ContentMetrics& m = metrics();
        open("RuduZUzodo-KY");
        tapOn(rowName("Oakhaven"));
        advance(120);
        tapOn(named("Map"));
        ASSERT_FALSE(device().opened().empty());
        EXPECT_EQ(device().opened().back(), "https://maps.example.org/?q=1420%20Prairie%20View%20Rd%7C%22KY%22");
        tapOn(named("BookOnline"));
        ASSERT_TRUE(device().webOverlay());
        EXPECT_EQ(device().webOverlay()->url, "https://book.example.org/ask?clinic=Oak%20haven&town=Caf%C3%A9");
        // Behind the overlay the dimmer darkens the whole visible screen.
        const DisplayObject* dimmer = nullptr;
        for (const DisplayObject* o : objects())
            if (o->kind() == ObjectKind::Rect && o->alpha == 0.8) dimmer = o;
        ASSERT_NE(dimmer, nullptr);
        const Box b = dimmer->contentBounds();
        EXPECT_NEAR(b.x, m.edgeLeft, kEps);
        EXPECT_NEAR(b.y, m.edgeTop, kEps);
        EXPECT_NEAR(b.w, m.visibleWidth, kEps);
        EXPECT_NEAR(b.h, m.visibleHeight, kEps);
    }
}

}  // namespace
}  // namespace vl::test
