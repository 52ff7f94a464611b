// The XML reader on pugixml. pugixml only finds the structure: escape processing, end-of-line
// normalisation and attribute white-space conversion are all off, so every byte of character
// data and of attribute values reaches our own decoding (decodeXmlText) as written.
// pugixml parses without recursion; the conversion into XmlElement walks with its own stack,
// so neither can be driven into a stack overflow by deep nesting, and the depth limit keeps
// the recursive destruction of the finished tree shallow as well.

#include "platform/services/xml_reader.h"

#include <pugixml.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vl {

namespace {

bool isXmlWhiteSpace(const char* s) {
    for (; *s; ++s) {
        if (*s != ' ' && *s != '\t' && *s != '\r' && *s != '\n') return false;
    }
    return true;
}

class PugixmlXmlReader final : public XmlReader {
public:
    explicit PugixmlXmlReader(const XmlLimits& limits) : m_limits(limits) {}

    std::optional<XmlElement> parse(std::string_view document) const override;
    const XmlLimits& limits() const override { return m_limits; }

private:
    XmlLimits m_limits;
};

// Fills `out` with the name, attributes and value of `node` and lists its child elements in
// `elements` (cleared first) for the caller, all in one pass over the node's children.
// Returns the number of attributes taken.
std::size_t fillElement(const pugi::xml_node& node, XmlElement& out, std::vector<pugi::xml_node>& elements) {
    out.name = node.name();
    std::size_t attributes = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        out.attributes[a.name()] = decodeXmlText(a.value());
        ++attributes;
    }
    elements.clear();
    std::optional<std::string> value;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        const pugi::xml_node_type type = child.type();
        if (type == pugi::node_element) {
            elements.push_back(child);
            continue;
        }
        std::string run;
        if (type == pugi::node_pcdata) {
            if (isXmlWhiteSpace(child.value())) continue;
            run = decodeXmlText(child.value());
        } else if (type == pugi::node_cdata) {
            run = child.value();
        } else {
            continue;
        }
        if (value) *value += run;
        else value = std::move(run);
    }
    out.value = std::move(value);
    return attributes;
}

std::optional<XmlElement> PugixmlXmlReader::parse(std::string_view document) const {
    if (document.size() > m_limits.maxDocumentBytes) return std::nullopt;

    // parse_minimal turns off escapes, end-of-line and attribute white-space processing;
    // CDATA sections are kept as nodes of their own and white-space runs are kept so that
    // the tree rules, not pugixml, decide what to drop. encoding_utf8 means "take the bytes
    // as they are": pugixml neither validates nor converts them.
    // parse_fragment makes pugixml keep text found beside the root, which it otherwise
    // drops silently, so that the check below can refuse it.
    const unsigned options =
        pugi::parse_minimal | pugi::parse_cdata | pugi::parse_ws_pcdata | pugi::parse_fragment;
    pugi::xml_document doc;
    const pugi::xml_parse_result result =
        doc.load_buffer(document.data(), document.size(), options, pugi::encoding_utf8);
    if (!result) return std::nullopt;

    // pugixml tolerates what XML does not: text beside the root element and a second root.
    // Both make the document not well-formed, and so give no tree.
    pugi::xml_node rootNode;
    for (const pugi::xml_node& n : doc.children()) {
        if (n.type() == pugi::node_element) {
            if (rootNode) return std::nullopt;
            rootNode = n;
        } else if ((n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata) &&
                   !(n.type() == pugi::node_pcdata && isXmlWhiteSpace(n.value()))) {
            return std::nullopt;
        }
    }
    if (!rootNode) return std::nullopt;

    struct Pending {
        pugi::xml_node node;
        XmlElement* element;
        std::size_t depth;
    };
    XmlElement root;
    std::vector<Pending> stack{{rootNode, &root, 1}};
    std::vector<pugi::xml_node> elements;  // the child elements of the node just filled
    std::size_t nodes = 0;
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        if (p.depth > m_limits.maxDepth) return std::nullopt;
        nodes += 1 + fillElement(p.node, *p.element, elements);
        if (nodes > m_limits.maxNodes) return std::nullopt;

        // Sized once, so the addresses of the new children stay valid while they wait on
        // the stack: nothing is added to this vector afterwards.
        if (nodes + elements.size() > m_limits.maxNodes) return std::nullopt;
        p.element->children.resize(elements.size());
        for (std::size_t i = 0; i < elements.size(); ++i)
            stack.push_back({elements[i], &p.element->children[i], p.depth + 1});
    }
    return root;
}

}  // namespace

std::unique_ptr<XmlReader> makeXmlReader(const XmlLimits& limits) {
    return std::make_unique<PugixmlXmlReader>(limits);
}

}  // namespace vl
