#pragma once
// Texts that must be read whole in a given width (a clinic's name, say): a name that is cut
// loses what tells it apart from its neighbours. The text is one line at its own size when it
// fits; otherwise shrunk (a uniform scale about its reference point) down to a legible
// minimum; beyond that wrapped by words into a text box at that minimum. Only when a single
// word is wider than the room, or more lines than asked for are needed, does it go below
// the minimum, so that it is still shown whole.
//
// The object keeps its nominal font size; the shrinking is its scale, so the glyphs are still
// rasterised at the size they are drawn at.

#include <memory>
#include <string>

#include "platform/core/runtime.h"

namespace vl {

struct FittedTextOptions {
    std::string font = "Helvetica";
    double size = 12;     // the size the text has when it fits
    double minSize = 12;  // the legible minimum it may shrink to before wrapping
    double width = 100;   // the room, in the parent's units
    std::size_t maxLines = 2;
};

// Line breaks inside `text` become blanks first (a feed's field may hold them). The object
// is made at (0, 0) with its top-left corner as reference point; the caller places it.
std::shared_ptr<TextObject> newFittedText(Runtime& runtime, Group* parent, std::string text,
                                          const FittedTextOptions& options);

// The same text with each line break ("\r\n", "\n" or "\r") replaced by one blank.
std::string lineBreaksAsBlanks(std::string_view text);

}  // namespace vl
