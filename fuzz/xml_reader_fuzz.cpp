// Any bytes into the XML reader and the text decoding. Besides the sanitizers, it checks the
// properties the rest of the app relies on: decoding never makes a text longer and never
// yields a NUL byte that was not written as one, keeps valid UTF-8 valid (every reference
// gives a whole character), and every tree stays within the limits.

#include "platform/services/xml_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Whether `s` is well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t c = 0;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            n = 1, c = b & 0x1Fu;
        } else if (b >= 0xE0 && b <= 0xEF) {
            n = 2, c = b & 0x0Fu;
        } else if (b >= 0xF0 && b <= 0xF4) {
            n = 3, c = b & 0x07u;
        } else {
            return false;
        }
        if (s.size() - i <= n) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = (c << 6) | (t & 0x3Fu);
        }
        if ((n == 2 && c < 0x800) || (n == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

void checkTree(const vl::XmlDocument& doc, const vl::XmlLimits& limits) {
    struct Frame {
        const vl::XmlElement* element;
        std::size_t depth;
    };
    std::vector<Frame> stack{{&doc.root(), 1}};
    std::size_t nodes = 0;
    while (!stack.empty()) {
        const Frame f = stack.back();
        stack.pop_back();
        if (f.element->name().empty() || f.depth > limits.maxDepth) std::abort();
        // Values are decoded on demand; asking must be safe for every element and attribute.
        if (f.element->hasValue() != f.element->value().has_value()) std::abort();
        for (const auto& a : f.element->attributes()) {
            if (a.name.empty() || a.value().size() > a.rawValue.size()) std::abort();
        }
        nodes += 1 + f.element->attributes().size();
        for (const auto& c : f.element->children()) stack.push_back({&c, f.depth + 1});
    }
    if (nodes > limits.maxNodes || nodes != doc.nodeCount()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const std::string decoded = vl::decodeXmlText(input);
    if (decoded.size() > input.size()) std::abort();
    const auto nulsIn = std::count(input.begin(), input.end(), '\0');
    if (std::count(decoded.begin(), decoded.end(), '\0') > nulsIn) std::abort();

    if (isUtf8(input) && !isUtf8(decoded)) std::abort();

    static const auto reader = vl::makeXmlReader();
    if (const auto doc = reader->parse(input)) checkTree(*doc, reader->limits());
    return 0;
}
