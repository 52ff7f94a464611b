#include "platform/ui/fitted_text.h"

#include <algorithm>

namespace vl {

std::string lineBreaksAsBlanks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            out.push_back(' ');
        } else if (text[i] == '\n') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

std::shared_ptr<TextObject> newFittedText(Runtime& runtime, Group* parent, std::string text,
                                          const FittedTextOptions& o) {
    text = lineBreaksAsBlanks(text);
    TextMeasurer& measurer = runtime.measurer();
    const double oneLine = measurer.lineWidth(o.font, o.size, text);
    const double minScale = o.minSize < o.size ? o.minSize / o.size : 1.0;
    std::shared_ptr<TextObject> made;
    double scale = 1;
    if (oneLine <= o.width || oneLine * minScale <= o.width || o.maxLines < 2) {
        made = runtime.newText(parent, text, 0, 0, o.font, o.size);
        scale = oneLine > o.width ? o.width / oneLine : 1.0;
    } else {
        // Wrapped at the minimum: the lines are those of the room widened by 1 / minScale at
        // the nominal size. The box is as wide as its widest line, so wrapping again inside it
        // gives the same lines.
        const std::vector<std::string> lines = wrapToWidth(measurer, o.font, o.size, text, o.width / minScale);
        double widest = 0;
        for (const std::string& line : lines) widest = std::max(widest, measurer.lineWidth(o.font, o.size, line));
        made = runtime.newTextBox(parent, text, 0, 0, widest + 0.01, 0, o.font, o.size);
        scale = std::min(minScale, o.width / (widest + 0.01));
        if (made->lines().size() > o.maxLines)
            scale *= static_cast<double>(o.maxLines) / static_cast<double>(made->lines().size());
    }
    made->setAnchor(0, 0);
    made->x = 0;
    made->y = 0;
    made->xScale = made->yScale = scale;
    return made;
}

}  // namespace vl
