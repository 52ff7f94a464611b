// Fuzzes the paragraph: the byte wrapping rule and the display group made from it, with
// real font metrics (feed texts reach paragraphs, so any bytes, invalid UTF-8 included,
// must lay out), and a wrapped text box of the same text.
//
// Input: one byte for the width in characters, one for the font size, one for the font and
// line-height factor, then the text.
//
// What must hold for the wrapped lines:
//   - every line is empty or ends with its trailing blank;
//   - read back in order (each line without its trailing blank, cut at every blank), the
//     lines give exactly the text's words, line-feed words left out: nothing lost, nothing
//     added, nothing reordered;
//   - a line longer than width + 1 bytes (its blank included) holds one word only;
//   - each line-feed word adds a line;
// and the paragraph group holds one label per line, in order, each with the line's text, its
// top at line number x size x line-height factor.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/services/shaped_text_measurer.h"
#include "platform/ui/paragraph.h"
#include "platform/ui/paragraph_wrap.h"

namespace {

[[noreturn]] void fail(const char* what, std::size_t line) {
    std::fprintf(stderr, "paragraph fuzz: %s (line %zu)\n", what, line);
    std::abort();
}

// The words of the wrapping rule, step 1: cut at every single blank; a blank at the very
// start gives nothing; a blank at the very end gives nothing after it.
std::vector<std::string_view> wordsOf(std::string_view text) {
    std::vector<std::string_view> words;
    if (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
    return words;
}

vl::ShapedTextMeasurer& measurer() {
    static vl::ShapedTextMeasurer instance;
    return instance;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::size_t width = data[0];
    const double fontSize = 1 + data[1] % 48;
    const std::string font = (data[2] & 1) ? "Helvetica-Bold" : "Helvetica";
    const double lineHeight = 0.5 + (data[2] >> 1) / 32.0;
    const std::string text(reinterpret_cast<const char*>(data + 3), size - 3);

    const std::vector<std::string> lines = vl::wrapParagraph(text, width);
    if (lines.empty()) fail("no line at all", 0);

    std::vector<std::string_view> expected;
    std::size_t lineFeeds = 0;
    for (std::string_view word : wordsOf(text)) {
        if (word == "\n")
            ++lineFeeds;
        else
            expected.push_back(word);
    }
    if (lines.size() < lineFeeds + 1) fail("a line-feed word did not start a line", lines.size());

    std::size_t next = 0;  // index into expected
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.empty()) continue;
        if (line.back() != ' ') fail("a line lost its trailing blank", i + 1);
        const std::vector<std::string_view> held = [&] {
            std::vector<std::string_view> pieces;
            std::string_view body = line.substr(0, line.size() - 1);
            for (;;) {
                const std::size_t blank = body.find(' ');
                pieces.push_back(body.substr(0, blank));
                if (blank == std::string_view::npos) break;
                body.remove_prefix(blank + 1);
            }
            return pieces;
        }();
        if (line.size() > width + 1 && held.size() != 1) fail("an over-long line holds several words", i + 1);
        for (std::string_view word : held) {
            if (next >= expected.size() || expected[next] != word)
                fail("the lines do not give the text's words", i + 1);
            ++next;
        }
    }
    if (next != expected.size()) fail("words went missing", lines.size());

    vl::Runtime runtime(measurer());
    vl::ParagraphOptions options;
    options.font = font;
    options.size = fontSize;
    options.lineHeight = lineHeight;
    const auto group = vl::newParagraph(runtime, nullptr, text, width, options);
    if (group->numChildren() != lines.size()) fail("the group does not hold one label per line", group->numChildren());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto* label = dynamic_cast<const vl::TextObject*>(group->children()[i].get());
        if (!label) fail("a child is no text label", i + 1);
        if (label->text() != lines[i]) fail("a label shows another text than its line", i + 1);
        const double top = static_cast<double>(i + 1) * fontSize * lineHeight;
        const vl::Box box = label->contentBounds();
        if (!std::isfinite(box.x) || !std::isfinite(box.w) || box.w < 0) fail("a label has no finite box", i + 1);
        if (!label->text().empty() && (std::fabs(box.y - top) > 1e-6 || std::fabs(box.x) > 1e-6))
            fail("a label is not at its line's place", i + 1);
    }

    // A text box wraps by measured width; any bytes must lay out without harm.
    const auto box = runtime.newTextBox(nullptr, text, 10, 10, 5 + width, 0, font, fontSize);
    if (box->lines().empty()) fail("a text box has no line", 0);
    return 0;
}
