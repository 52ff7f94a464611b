#include "platform/ui/paragraph.h"

#include "platform/ui/paragraph_wrap.h"

namespace vl {

std::shared_ptr<Group> newParagraph(Runtime& runtime, Group* parent, const std::string& text, std::size_t widthInChars,
                                    const ParagraphOptions& options) {
    auto group = runtime.newGroup(parent);
    const auto lines = wrapParagraph(text, widthInChars);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const double top = static_cast<double>(i + 1) * options.size * options.lineHeight;
        auto label = runtime.newText(group.get(), lines[i], 0, top, options.font, options.size);
        label->color = options.color;
    }
    return group;
}

std::size_t charsThatFit(TextMeasurer& measurer, std::string_view text, std::size_t widthInChars, double room,
                         const ParagraphOptions& options) {
    for (std::size_t width = widthInChars; width > 1; --width) {
        bool fits = true;
        for (std::string line : wrapParagraph(text, width)) {
            while (!line.empty() && line.back() == ' ') line.pop_back();
            if (measurer.lineWidth(options.font, options.size, line) > room) {
                fits = false;
                break;
            }
        }
        if (fits) return width;
    }
    return 1;
}

}  // namespace vl
