// Any bytes into the XML reader and the text decoding. Besides the sanitizers, it checks the
// properties the rest of the app relies on: decoding never makes a text longer and never
// yields a NUL byte that was not written as one, the one-pass decoding gives what the steps
// one after the other give whenever it takes a text (and leaves its output alone when it
// does not), and every tree stays within the limits.

#include "platform/services/xml_reader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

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

    std::string steps(input);
    steps.resize(vl::decodeXmlTextInPlace(steps.data(), steps.size()));
    std::string onePass = "before";  // appended to, never replaced
    if (vl::appendDecodedXmlText(input, onePass)) {
        if (std::string_view(onePass).substr(6) != steps) std::abort();
    } else if (onePass != "before") {
        std::abort();
    }
    if (decoded != steps) std::abort();

    static const auto reader = vl::makeXmlReader();
    if (const auto doc = reader->parse(input)) checkTree(*doc, reader->limits());
    return 0;
}
