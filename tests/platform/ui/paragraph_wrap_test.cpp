#include "platform/ui/paragraph_wrap.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

TEST(ParagraphWrap, WorkedExampleAtWidth24) {
    EXPECT_EQ(vl::wrapParagraph("Tap the office location to get more information, book an appointment, "
                                "and get driving directions.",
                                24),
              (Lines{"Tap the office location ", "to get more information, ", "book an appointment, and ",
                     "get driving directions. "}));
}

TEST(ParagraphWrap, BreaksBlanksAndLongWords) {
    struct Case {
        const char* text;
        std::size_t width;
        Lines lines;
    };
    const Case cases[] = {
        // " \n \n " between sentences leaves one empty line.
        {"One. \n \n Two.", 40, {"One. ", "", "Two. "}},
        // A line feed glued to a word is no break.
        {"a\nb c", 40, {"a\nb c "}},
        // Two blanks in a row give an empty word, which still takes its blank.
        {"a  b", 40, {"a  b "}},
        // A leading blank gives nothing.
        {" a", 40, {"a "}},
        // A first word longer than the width: the paragraph begins with an empty line.
        {"abcdefgh ij", 4, {"", "abcdefgh ", "ij "}},
        // The fit test counts the current line's trailing blank.
        {"ab cd", 5, {"ab cd "}},
        {"ab cde", 5, {"ab ", "cde "}},
        {"", 10, {""}},
    };
    for (const auto& c : cases) EXPECT_EQ(vl::wrapParagraph(c.text, c.width), c.lines) << c.text;
}

}  // namespace
