// The XML reader on pugixml. pugixml only finds the structure: escape processing, end-of-line
// normalisation and attribute white-space conversion are all off, so every byte of character
// data and of attribute values reaches our own decoding (decodeXmlText) as written.
// pugixml parses in place, in a copy of the document that the returned XmlDocument keeps; our
// tree is a flat index of views into that copy, filled in one pass without recursion, so
// neither can be driven into a stack overflow by deep nesting. pugixml's own nodes are freed
// as soon as our tree is filled: a document holds only its bytes and the flat tree, and the
// memory pugixml used is free again for whatever the caller makes of the values.

#include "platform/services/xml_reader.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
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

// In place, pugixml ends every name and value it finds with a NUL written into the buffer.
std::string_view viewOf(const char* s) { return {s, std::strlen(s)}; }

// The bytes pugixml parsed in place, with the NULs it wrote after every name and value.
// They end with a NUL of our own, passed to pugixml as the buffer's last byte: pugixml overwrites
// the last byte it is given with its terminator, which would otherwise hide the document's own
// last byte (one stray character after the root would go unseen).
struct InPlaceBytes final : XmlDocument::Source {
    explicit InPlaceBytes(std::string_view document) : bytes(document) { bytes.push_back('\0'); }
    std::string bytes;
};

class PugixmlXmlReader final : public XmlReader {
public:
    explicit PugixmlXmlReader(const XmlLimits& limits) : m_limits(limits) {}

    std::optional<XmlDocument> parse(std::string_view document) const override;
    const XmlLimits& limits() const override { return m_limits; }

private:
    XmlLimits m_limits;
};

}  // namespace

// Fills an XmlDocument's flat tree from pugixml's, breadth first: an element's children are
// appended side by side when the element itself is filled, so each element's children are one
// contiguous range, and the elements of one depth follow those of the depth before.
class XmlTreeBuilder {
public:
    static std::optional<XmlDocument> build(std::unique_ptr<XmlDocument::Source> source, pugi::xml_node rootNode,
                                            const XmlLimits& limits, std::size_t documentBytes);
};

std::optional<XmlDocument> XmlTreeBuilder::build(std::unique_ptr<XmlDocument::Source> source, pugi::xml_node rootNode,
                                                 const XmlLimits& limits, std::size_t documentBytes) {
    auto tree = std::make_unique<XmlTree>();
    std::vector<XmlElement>& elements = tree->elements;
    std::vector<XmlAttribute>& attributes = tree->attributes;
    std::vector<XmlTextRun>& text = tree->text;
    std::vector<pugi::xml_node> nodes;  // pugixml's node of each element, same index
    // A rough guess from the size of a feed (some 70 bytes an element) saves the regrowth of a
    // feed's tree. Capped: very large documents grow as they go, since reserving their whole
    // guess up front measured slower (fresh pages for memory the tree may never use).
    const std::size_t guess = std::min({documentBytes / 64 + 16, limits.maxNodes + 1, std::size_t{1} << 16});
    elements.reserve(guess);
    nodes.reserve(guess);
    text.reserve(guess);

    elements.emplace_back();
    nodes.push_back(rootNode);
    std::size_t depth = 1;
    std::size_t depthEnd = 1;  // one past the last element of `depth`
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (i == depthEnd) {
            ++depth;
            depthEnd = nodes.size();
        }
        if (depth > limits.maxDepth) return std::nullopt;
        const pugi::xml_node node = nodes[i];

        const auto firstAttribute = static_cast<std::uint32_t>(attributes.size());
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute())
            attributes.push_back({viewOf(a.name()), viewOf(a.value())});

        const auto firstChild = static_cast<std::uint32_t>(elements.size());
        const auto firstText = static_cast<std::uint32_t>(text.size());
        for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
            switch (child.type()) {
                case pugi::node_element:
                    // Checked before each element is added, so no document grows the tree past
                    // the limit.
                    if (elements.size() + attributes.size() >= limits.maxNodes) return std::nullopt;
                    elements.emplace_back();
                    nodes.push_back(child);
                    break;
                case pugi::node_pcdata:
                    // pugixml already drops runs of white space only (parse_ws_pcdata is off).
                    text.push_back({viewOf(child.value()), false});
                    break;
                case pugi::node_cdata: text.push_back({viewOf(child.value()), true}); break;
                default: break;
            }
        }
        if (elements.size() + attributes.size() > limits.maxNodes) return std::nullopt;

        // `elements` may have grown above: element i is reached by index.
        XmlElement& e = elements[i];
        e.m_tree = tree.get();
        e.m_name = viewOf(node.name());
        e.m_firstAttribute = firstAttribute;
        e.m_attributeCount = static_cast<std::uint32_t>(attributes.size() - firstAttribute);
        e.m_firstChild = firstChild;
        e.m_childCount = static_cast<std::uint32_t>(elements.size() - firstChild);
        e.m_firstText = firstText;
        e.m_textCount = static_cast<std::uint32_t>(text.size() - firstText);
    }

    XmlDocument doc;
    doc.m_source = std::move(source);
    doc.m_tree = std::move(tree);
    return doc;
}

namespace {

std::optional<XmlDocument> PugixmlXmlReader::parse(std::string_view document) const {
    if (document.size() > m_limits.maxDocumentBytes) return std::nullopt;
    // XML has no NUL character, and pugixml would take one for the end of the document and
    // ignore whatever follows it.
    if (document.find('\0') != std::string_view::npos) return std::nullopt;

    // parse_minimal turns off escapes, end-of-line and attribute white-space processing, and
    // drops runs of white space only as the tree rules do; CDATA sections are kept as nodes of
    // their own. encoding_utf8 means "take the bytes as they are": pugixml neither validates
    // nor converts them. parse_fragment makes pugixml keep text found beside the root, which
    // it otherwise drops silently, so that the check below can refuse it.
    const unsigned options = pugi::parse_minimal | pugi::parse_cdata | pugi::parse_fragment;
    auto source = std::make_unique<InPlaceBytes>(document);
    pugi::xml_document parsed;
    const pugi::xml_parse_result result =
        parsed.load_buffer_inplace(source->bytes.data(), source->bytes.size(), options, pugi::encoding_utf8);
    if (!result) return std::nullopt;

    // pugixml tolerates what XML does not: text beside the root element and a second root.
    // Both make the document not well-formed, and so give no tree.
    pugi::xml_node rootNode;
    for (const pugi::xml_node& n : parsed.children()) {
        if (n.type() == pugi::node_element) {
            if (rootNode) return std::nullopt;
            rootNode = n;
        } else if ((n.type() == pugi::node_pcdata && !isXmlWhiteSpace(n.value())) || n.type() == pugi::node_cdata) {
            return std::nullopt;
        }
    }
    if (!rootNode) return std::nullopt;
    return XmlTreeBuilder::build(std::move(source), rootNode, m_limits, document.size());
}

}  // namespace

std::unique_ptr<XmlReader> makeXmlReader(const XmlLimits& limits) { return std::make_unique<PugixmlXmlReader>(limits); }

}  // namespace vl
