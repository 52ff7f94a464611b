#pragma once
// A paragraph: a display group of single-line text labels, wrapped by the byte rule of
// paragraph_wrap.h. Line n (from 1) has its top-left corner at x 0, y = n * size *
// lineHeight inside the group; every line keeps its trailing blank.

#include <memory>
#include <string>

#include "platform/core/runtime.h"

namespace vl {

struct ParagraphOptions {
    std::string font = "Helvetica";
    double size = 12;
    Color color{255, 255, 255, 255};
    double lineHeight = 1;  // factor
};

// Makes the paragraph in `parent` (null: the stage) at the group's origin (0, 0).
std::shared_ptr<Group> newParagraph(Runtime& runtime, Group* parent, const std::string& text, std::size_t widthInChars,
                                    const ParagraphOptions& options = {});

// The largest width in characters, at most `widthInChars`, at which every line of the
// paragraph (its trailing blank aside) is at most `room` wide in the options' font and size;
// 1 when none is.
std::size_t charsThatFit(TextMeasurer& measurer, std::string_view text, std::size_t widthInChars, double room,
                         const ParagraphOptions& options);

}  // namespace vl
