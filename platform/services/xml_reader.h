#pragma once
// The XML reader service: turns a document into a small element tree whose values the app
// shows on screen. The tree rules and the text decoding below are the app's own and hold
// whatever parser serves underneath, because clinic names and addresses from the feeds reach
// the user through them.
//
// Tree rules
// - Element and attribute names are taken as written, prefix included ("dc:creator");
//   namespace declarations play no part.
// - An element's value is its own character data. Runs of character data that consist only
//   of white space (blank, tab, carriage return, line feed) are dropped; the other runs are
//   joined in document order, their white space and line breaks kept byte for byte (no
//   end-of-line normalisation). Text outside CDATA sections is decoded (decodeXmlText); a
//   CDATA section's content is appended whole and undecoded, even when it is only blanks.
//   An element with nothing left has no value.
// - Attribute values are decoded the same way, byte for byte otherwise (no white-space
//   normalisation). Of two attributes with the same name the last one counts.
// - The tree is made of views into the parsed bytes and nothing is decoded while parsing:
//   an element's value and its attributes are decoded when a caller asks for them.
// - No character encoding is converted: values are the document's own bytes after decoding.
// - A document that is not well-formed (an end tag that does not match the innermost open
//   element, an end tag with nothing open, an element still open at the end, broken markup)
//   or that holds no element gives no tree. So does one that breaks a limit below.
//
// Limits (XmlLimits) keep outside input from exhausting memory or the stack: a document of
// more than 4 MiB (the download cap) is not read, elements nest at most 256 deep, and a
// document holds at most 200,000 elements and attributes together. A clinic feed needs four
// levels and a few hundred elements, so no real feed comes near them.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vl {

class XmlTreeBuilder;
struct XmlTree;

// An attribute as written: both views point into the parsed document's own bytes.
struct XmlAttribute {
    std::string_view name;      // as written, prefix included
    std::string_view rawValue;  // undecoded; value() gives the decoded text

    std::string value() const;  // decodeXmlText(rawValue)
};

// One run of an element's own character data, as written: text outside CDATA (never only
// white space, see the tree rules) or a CDATA section's content.
struct XmlTextRun {
    std::string_view text;
    bool cdata = false;
};

// An element of a parsed document. It holds views into the document it came from and is only
// valid while that XmlDocument lives; it is made by the reader, never by a caller. Nothing is
// decoded up front: value() and the attribute accessors decode when they are asked, so a
// caller pays only for the texts it reads.
class XmlElement {
public:
    std::string_view name() const { return m_name; }  // as written, prefix included

    // Child elements in document order.
    std::span<const XmlElement> children() const;

    // Attributes in document order, a repeated name as often as it is written.
    std::span<const XmlAttribute> attributes() const;

    // The decoded value of the last attribute named `name`; none when there is none.
    std::optional<std::string> attribute(std::string_view name) const;

    // Every attribute by name, decoded; of two with the same name the last one counts.
    std::map<std::string, std::string> attributeMap() const;

    // The element's value (see the tree rules): its own runs of character data, text outside
    // CDATA decoded, joined in document order; none when it has no such run. Decoded on each
    // call.
    std::optional<std::string> value() const;
    bool hasValue() const { return m_textCount != 0; }
    std::span<const XmlTextRun> textRuns() const;

private:
    friend class XmlTreeBuilder;

    // Ranges in the document's tree (indices, so they hold while the tree is being filled).
    const XmlTree* m_tree = nullptr;
    std::string_view m_name;
    std::uint32_t m_firstChild = 0;
    std::uint32_t m_childCount = 0;
    std::uint32_t m_firstAttribute = 0;
    std::uint32_t m_attributeCount = 0;
    std::uint32_t m_firstText = 0;
    std::uint32_t m_textCount = 0;
};

// What a document's elements index into. Breadth first: each element's children side by side.
struct XmlTree {
    std::vector<XmlElement> elements;
    std::vector<XmlAttribute> attributes;
    std::vector<XmlTextRun> text;
};

inline std::span<const XmlElement> XmlElement::children() const {
    if (m_childCount == 0) return {};
    return {m_tree->elements.data() + m_firstChild, m_childCount};
}

inline std::span<const XmlAttribute> XmlElement::attributes() const {
    if (m_attributeCount == 0) return {};
    return {m_tree->attributes.data() + m_firstAttribute, m_attributeCount};
}

inline std::span<const XmlTextRun> XmlElement::textRuns() const {
    if (m_textCount == 0) return {};
    return {m_tree->text.data() + m_firstText, m_textCount};
}

// A parsed document: the element tree and the bytes its views point into. Movable (the tree
// stays where it is), not copyable.
class XmlDocument {
public:
    // Whatever keeps the parsed bytes alive.
    struct Source {
        virtual ~Source() = default;
    };

    const XmlElement& root() const { return m_tree->elements.front(); }

    // Elements and attributes together: what the node limit counts.
    std::size_t nodeCount() const { return m_tree->elements.size() + m_tree->attributes.size(); }

private:
    friend class XmlTreeBuilder;
    XmlDocument() = default;  // only the reader makes one, never without a root

    std::unique_ptr<Source> m_source;
    std::unique_ptr<XmlTree> m_tree;  // on the heap: elements point to it
};

struct XmlLimits {
    std::size_t maxDocumentBytes = 4u * 1024u * 1024u;
    std::size_t maxDepth = 256;  // the root is at depth 1
    std::size_t maxNodes = 200000;
};

class XmlReader {
public:
    virtual ~XmlReader() = default;

    // The parsed document, or none (see the tree rules and limits above).
    virtual std::optional<XmlDocument> parse(std::string_view document) const = 0;

    // Reads the whole file `name` in `directory` and parses it. None when the file cannot be
    // opened or read, is larger than the document limit, or parse() gives none.
    std::optional<XmlDocument> readFile(const std::filesystem::path& directory, std::string_view name) const;

    virtual const XmlLimits& limits() const = 0;
};

// The whole file `name` in `directory`, as XmlReader::readFile reads it: none when it cannot
// be opened or read or is larger than `maxBytes`.
std::optional<std::string> readDocumentFile(const std::filesystem::path& directory, std::string_view name,
                                            std::size_t maxBytes);

// The reader the app uses (pugixml underneath, see pugixml_xml_reader.cpp).
std::unique_ptr<XmlReader> makeXmlReader(const XmlLimits& limits = {});

// The text decoding applied to character data outside CDATA and to attribute values. Seven
// steps in this order, each one pass from left to right over the output of the step before,
// so that a reference produced by an earlier step is decoded again by a later one:
//   1. "&#x" hex digits ";"  -> that character: the one byte of a value below 0x80, the UTF-8
//      encoding of any higher one ("&#xE9;" -> "\xC3\xA9").
//   2. "&#" decimal digits ";" looked up by its digits exactly as written:
//        8216 8217 8218 -> "'"        8211 -> "-"         8212 -> "--"     8230 -> "..."
//        8220 8221 8222 -> '"'        8482 -> "(tm)"      8226 -> "."
//        any other value of 1000 or more -> removed; a value below 1000 -> that character
//        as in step 1 ("Caf&#233;" -> "Caf\xC3\xA9", "&#345;" -> "\xC5\x99").
//      (A listed value written with a leading zero, "08217", is not listed and is removed.)
//   3. "&quot;" -> '"'   4. "&apos;" -> "'"   5. "&gt;" -> ">"   6. "&lt;" -> "<"
//   7. "&amp;" -> "&"    (last, so "&amp;#8217;" shows as the literal reference text)
// Other named entities stay as written. The feeds are UTF-8 and their texts reach the screen,
// so a reference gives its character in UTF-8, never a lone byte above 0x7F. References that
// name no character are removed rather than failing or passing an unsafe byte on:
//   - hexadecimal above 0x10FFFF and the UTF-16 surrogates 0xD800 to 0xDFFF, in either base;
//   - the value 0, decimal or hexadecimal (XML never allows it, and a NUL byte would silently
//     cut the text short in every C-string API it later reaches: the font renderer, the
//     system's URL opener).
// A reference without digits ("&#;", "&#x;") or with an upper-case "X" is not a reference
// and stays as written. A character never needs more bytes than its shortest reference, so
// the decoded text is never longer than the text.
std::string decodeXmlText(std::string_view text);

// The same decoding done in place on `size` bytes at `text`; the decoded length is returned.
std::size_t decodeXmlTextInPlace(char* text, std::size_t size);

}  // namespace vl
