// How a clinic's row shows its record: byte cuts first, then the white-space normalisation,
// and the three lines' styles and places.

#include <gtest/gtest.h>

#include "clinics/clinic_list_scene.h"
#include "platform/services/shaped_text_measurer.h"

namespace vl {
namespace {

TEST(ClinicRowText, NormalisesWhiteSpaceButKeepsLineBreaks) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"12 Main St", "12 Main St"},
        {"12  Main\t\tSt", "12 Main St"},                                // runs of blanks and tabs: one blank
        {"Suite 4\r\nSpringfield", "Suite 4 \nSpringfield"},             // a CR is white space like any other
        {"12 Main St,\n      Springfield", "12 Main St,\nSpringfield"},  // indentation after a break goes
        {"12 Main St,\nSpringfield", "12 Main St,\nSpringfield"},        // a bare break stays
        {"a\n\n  b", "a\n\nb"},                                          // every break stays
        {"  leading", " leading"},
        {"trailing \t ", "trailing "},
        {"\n\t x", "\nx"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(normaliseRowText(c.in), c.out) << c.in;
}

TEST(ClinicRowText, CutsAtTheLastWholeCharacterWithinTheByteLimit) {
    const std::string n35(35, 'n');
    const std::string n34(34, 'n');
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"short", "short"},
        {"", ""},
        {std::string(40, 'n'), std::string(36, 'n')},
        {n35 + "\u00F1", n35},                   // two bytes, the second beyond: cut before
        {n34 + "\u00F1" + "x", n34 + "\u00F1"},  // ends exactly at the limit: kept whole
        {n34 + "\u20AC", n34},                   // three bytes over the limit
        {n35 + "\U0001F600", n35},               // four bytes, one inside
        {"Meridell Wellness - San Jose, CA Pe\u00F1asco", "Meridell Wellness - San Jose, CA Pe"},  // 'ñ' at 35, 36
        {"Meridell Wellness - Jos\u00E9, Pe\u00F1asco NM", "Meridell Wellness - Jos\u00E9, Pe\u00F1asco "},
        // Broken text is cut as bytes: a stray continuation byte or a lone lead byte.
        {n35 + "\x80\x80\x80\x80", n35 + "\x80"},
        {n35 + "\xC3\xC3\xA9", n35 + "\xC3"},
    };
    for (const Case& c : cases) EXPECT_EQ(firstBytes(c.in, 36), c.out) << c.in;
    EXPECT_EQ(firstBytes(std::string(58, 'n') + "\u00E9\u00E9", 60), std::string(58, 'n') + "\u00E9");
}

class ClinicRowDrawing : public ::testing::Test {
protected:
    ShapedTextMeasurer measurer;
    Runtime rt{measurer};
    std::shared_ptr<Group> row = rt.newGroup(nullptr);

    const TextObject& line(std::size_t i) {
        EXPECT_EQ(row->numChildren(), 3u);
        return static_cast<const TextObject&>(*row->children().at(i));
    }
};

TEST_F(ClinicRowDrawing, CutsBeforeNormalising) {
    // 60 bytes of the description reach into the run of blanks; normalised after the cut it
    // ends in one blank.
    const std::string description =
        std::string("1234 Long Road Name Avenue, Building 7, Springfield") + "         " + "IL 62701";
    const ClinicRecord r = ClinicRecord::make({
        {ClinicField::title, "Meridell Wellness Center of Springfield East"},  // 44 bytes
        {ClinicField::description, description},
        {ClinicField::link, "(217)\t\t555-0134   ext.    12345678901234567890"},
    });
    drawClinicRow(rt, *row, r);
    EXPECT_EQ(line(0).text(), "Meridell Wellness Center of Springfi");
    EXPECT_EQ(line(1).text(), "1234 Long Road Name Avenue, Building 7, Springfield ");
    EXPECT_EQ(line(2).text(), "(217) 555-0134 ext. 1234567890");  // 36 bytes before squeezing
}

TEST_F(ClinicRowDrawing, TheNameIsCutButNotNormalised) {
    const ClinicRecord r = ClinicRecord::make({{ClinicField::title, "Two  spaces\there"}});
    drawClinicRow(rt, *row, r);
    EXPECT_EQ(line(0).text(), "Two  spaces\there");
}

TEST_F(ClinicRowDrawing, LinesStackLeftAlignedWithTheirStyles) {
    const ClinicRecord r = ClinicRecord::make({
        {ClinicField::title, "Bluegate"},
        {ClinicField::description, "19 Paddock Lane,\n   Bluegate, KY"},
        {ClinicField::link, "(859) 555-0156"},
    });
    drawClinicRow(rt, *row, r);
    const TextObject& name = line(0);
    const TextObject& location = line(1);
    const TextObject& phone = line(2);
    EXPECT_EQ(name.font(), "Helvetica-Bold");
    EXPECT_EQ(name.size(), 18);
    EXPECT_EQ(name.color, (Color{255, 255, 255, 255}));
    EXPECT_EQ(location.font(), "Helvetica");
    EXPECT_EQ(location.size(), 12);
    EXPECT_EQ(location.color, (Color{247, 174, 41, 255}));
    EXPECT_TRUE(location.isBox());
    EXPECT_EQ(location.text(), "19 Paddock Lane,\nBluegate, KY");
    EXPECT_EQ(location.lines(), (std::vector<std::string>{"19 Paddock Lane,", "Bluegate, KY"}));
    EXPECT_EQ(phone.size(), 12);
    EXPECT_EQ(phone.color, (Color{200, 200, 200, 255}));
    for (const TextObject* t : {&name, &location, &phone}) EXPECT_NEAR(t->contentBounds().x, 12, 1e-9);
    auto centreY = [](const TextObject& t) { return t.contentBounds().y + t.contentBounds().h / 2; };
    EXPECT_NEAR(centreY(name), 20, 1e-9);
    EXPECT_NEAR(centreY(location), 54, 1e-9);
    EXPECT_NEAR(centreY(phone), 65, 1e-9);
    EXPECT_EQ(location.contentBounds().w, 200);
    EXPECT_EQ(location.contentBounds().h, 50);
}

TEST_F(ClinicRowDrawing, AMissingFieldLeavesItsLineEmpty) {
    const ClinicRecord r = ClinicRecord::make({{ClinicField::title, "Nameless Street Clinic"}});
    drawClinicRow(rt, *row, r);
    EXPECT_EQ(line(1).text(), "");
    EXPECT_EQ(line(2).text(), "");
}

}  // namespace
}  // namespace vl
