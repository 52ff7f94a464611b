#include "platform/ui/paragraph_wrap.h"

namespace vl {

std::vector<std::string> wrapParagraph(std::string_view text, std::size_t width) {
    // Step 1: words at every single blank. A leading blank yields nothing, so skip one.
    std::vector<std::string_view> words;
    std::size_t start = 0;
    if (!text.empty() && text.front() == ' ') start = 1;
    while (start <= text.size()) {
        std::size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) {
            if (start < text.size()) words.push_back(text.substr(start));
            break;
        }
        words.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }

    std::vector<std::string> lines;
    std::string current;
    for (std::string_view word : words) {
        if (word == "\n") {
            lines.push_back(std::move(current));
            current.clear();
            continue;
        }
        if (current.size() + word.size() <= width) {
            current.append(word);
            current.push_back(' ');
        } else {
            lines.push_back(std::move(current));
            current.assign(word);
            current.push_back(' ');
        }
    }
    lines.push_back(std::move(current));
    return lines;
}

}  // namespace vl
