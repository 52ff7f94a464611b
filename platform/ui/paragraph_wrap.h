#pragma once
// Byte-based word wrapping of a paragraph into lines.
//
// The rule every paragraph of the app keeps:
//  1. The text is cut into words at every single blank; two blanks in a row give an empty
//     word; a blank at the very start gives nothing.
//  2. A word that is exactly "\n" closes the current line (even an empty one) and starts a
//     new one; a line feed glued to a word is no break.
//  3. Any other word is appended, followed by one blank, when the current line's byte length
//     (its trailing blank included) plus the word's byte length is at most the width;
//     otherwise the current line is closed and the word (plus a blank) starts the next one.
//     A word longer than the width stands alone; if it is the first word, the paragraph
//     begins with an empty line.
//  4. After the last word the current line is closed.
// Every line keeps its trailing blank.
#include <string>
#include <string_view>
#include <vector>

namespace vl {

std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width);

}  // namespace vl
