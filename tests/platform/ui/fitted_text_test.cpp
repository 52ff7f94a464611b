#include "platform/ui/fitted_text.h"

#include <gtest/gtest.h>

#include "tests/platform/core/fake_measurer.h"

namespace vl {
namespace {

// With the fake metrics a byte is half the size wide: at 18 a byte is 9 units, at the
// minimum of 12 it is 6; the room is 100.
TEST(FittedText, FitsShrinksThenWrapsAndStaysWithinTheRoom) {
    struct Case {
        const char* name;
        std::string text;
        std::string shown;
        std::size_t lines;
        double scale;
    };
    const Case cases[] = {
        {"fits at its size", "abcdefghij", "abcdefghij", 1, 1.0},
        {"shrunk on one line", "abcdefghijklmn", "abcdefghijklmn", 1, 100.0 / 126},
        {"two lines at the minimum", "abcde fghij klmno pqrst", "abcde fghij klmno pqrst", 2, 12.0 / 18},
        {"line breaks as blanks", "abc\ndef\r\nghi\rjk", "abc def ghi jk", 1, 100.0 / 126},
        // Past the minimum only to stay whole: a word wider than the room, or more than two
        // lines' worth of words (drawn no taller than two lines at the minimum).
        {"one word wider than the room", std::string(40, 'x'), std::string(40, 'x'), 1, 100.0 / 360},
        {"four lines' worth", "aaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhh",
         "aaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhh", 4, 12.0 / 18 / 2},
    };
    test::FakeMeasurer measurer;
    Runtime rt{measurer};
    auto group = rt.newGroup(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto text =
            newFittedText(rt, group.get(), c.text, {.font = "Helvetica-Bold", .size = 18, .minSize = 12, .width = 100});
        EXPECT_EQ(text->text(), c.shown);
        EXPECT_EQ(text->size(), 18);
        EXPECT_EQ(text->lines().size(), c.lines);
        EXPECT_NEAR(text->xScale, c.scale, 1e-3);
        EXPECT_EQ(text->xScale, text->yScale);
        const Box b = text->contentBounds();
        EXPECT_LE(b.w, 100 + 1e-6);
        EXPECT_LE(b.h, 2 * 12 + 1e-6);
        EXPECT_EQ(b.x, 0);
        EXPECT_EQ(b.y, 0);
        text->removeSelf();
    }
}

}  // namespace
}  // namespace vl
