#include "platform/services/xml_reader.h"

#include "platform/services/console.h"
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using vl::decodeXmlText;
using vl::XmlDocument;
using vl::XmlElement;

struct DecodeCase {
    const char* in;
    std::string out;
};

TEST(XmlTextDecoding, ReferenceTableAndNamedEntities) {
    const DecodeCase cases[] = {
        // Listed decimal references.
        {"it&#8216;s", "it's"},
        {"it&#8217;s", "it's"},
        {"it&#8218;s", "it's"},
        {"a&#8211;b", "a-b"},
        {"a&#8212;b", "a--b"},
        {"wait&#8230;", "wait..."},
        {"&#8220;hi&#8221; &#8222;", "\"hi\" \""},
        {"Spine&#8482;", "Spine(tm)"},
        {"&#8226; item", ". item"},
        // Unlisted ones of 1000 or more are removed; a leading zero makes a listed one unlisted.
        {"x&#1000;y&#9731;z", "xyz"},
        {"it&#08217;s", "its"},
        {"a&#99999999999999999999;b", "ab"},
        // Below 128: the one byte of the value (leading zeros are fine there).
        {"&#65;&#066;&#x43;&#x4a;&#x4A;", "ABCJJ"},
        {"&#127;&#x7F;", "\x7F\x7F"},
        // Named entities, and the ones that are not decoded.
        {"&quot;&apos;&gt;&lt;&amp;", "\"'><&"},
        {"&nbsp;&copy;&eacute;", "&nbsp;&copy;&eacute;"},
        // Not references at all.
        {"&#;&#x;&#X41;&#65&# 65;", "&#;&#x;&#X41;&#65&# 65;"},
        {"AT&T & co", "AT&T & co"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeXmlText(c.in), c.out) << c.in;
}

TEST(XmlTextDecoding, StepsRunInOrderEachOnTheOutputOfTheLast) {
    const DecodeCase cases[] = {
        // "&amp;" comes last: an escaped reference shows as the literal reference text.
        {"&amp;#8217;", "&#8217;"},
        {"&amp;quot;", "&quot;"},
        {"&amp;amp;", "&amp;"},
        {"&amp;lt;b&amp;gt;", "&lt;b&gt;"},
        // A reference to the ampersand itself followed by an entity's letters is decoded again.
        {"&#38;quot;", "\""},
        {"&#38;lt;", "<"},
        {"&#x26;#8217;", "'"},      // hex gives "&#8217;", which step 2 then reads
        {"&#x26;#x41;", "&#x41;"},  // the hex step has already passed
        {"&#38;amp;", "&"},
        // Each named step is one pass: what it produces is not re-read by itself.
        {"&&quot;quot;", "&\"quot;"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeXmlText(c.in), c.out) << c.in;
}

TEST(XmlTextDecoding, ReferencesAboveAsciiBecomeTheirCharacterInUtf8) {
    const DecodeCase cases[] = {
        // Latin-1 letters, decimal and hexadecimal, either case of hex digit, leading zeros.
        {"Caf&#233;", "Caf\u00E9"},
        {"Caf&#xE9; &#xe9; &#x00e9; &#0233;", "Caf\u00E9 \u00E9 \u00E9 \u00E9"},
        {"&#128;&#x80;", "\u0080\u0080"},  // the first two-byte character
        {"&#255;&#x00ff;", "\u00FF\u00FF"},
        // Decimal 256 to 999: the letters that used to be lost.
        {"Dvo&#345;&#225;k", "Dvo\u0159\u00E1k"},
        {"&#256;&#999;", "\u0100\u03E7"},
        // Hexadecimal above FF, up to the last character; the listed decimal table does not
        // apply to hexadecimal references, which give their own character.
        {"&#x159;&#x7FF;&#x800;", "\u0159\u07FF\u0800"},
        {"it&#x2019;s &#x2014;", "it\u2019s \u2014"},
        {"&#xFFFF;&#x10000;&#x1F600;&#x10FFFF;", "\uFFFF\U00010000\U0001F600\U0010FFFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeXmlText(c.in), c.out) << c.in;
}

TEST(XmlTextDecoding, ReferencesToNoCharacterAreRemoved) {
    // 0 would be a NUL byte; surrogates and values above U+10FFFF are no characters; decimal
    // 1000 and more stays the table's (removed unless listed).
    const DecodeCase cases[] = {
        {"a&#0;b&#x0;c&#0000;d", "abcd"},
        {"a&#xD800;b&#xDFFF;c&#x110000;d&#xFFFFFFFFFFFFFFFFFFFF;e", "abcde"},
        {"a&#1000;b&#55296;c", "abc"},
        // Just outside the surrogates both sides are characters.
        {"&#xD7FF;&#xE000;", "\uD7FF\uE000"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeXmlText(c.in), c.out) << c.in;
}

// What a numeric reference gives is read again by the later steps, together with the text
// around it; a removed reference lets its neighbours join, a character above ASCII never does.
TEST(XmlTextDecoding, ReferenceResultsJoinTheTextAroundThem) {
    const DecodeCase cases[] = {
        {"&#x23;&#x3B;&#x35;&#x61;", "#;5a"},  // step 1's bytes, read by no later step here
        {"&#&#x0;65;", "A"},                   // the removed reference joins "&#" and "65;"
        {"&am&#1234;p;", "&"},                 // removed by step 2: "&amp;" for step 7
        {"&am&#300;p;", "&am\u012Cp;"},        // a character stands between them
        {"&#38;amp;", "&"},
        {"&#97;", "a"},
        {"&#48;&#35;", "0#"},
        {"&#8482;&#x2D;", "(tm)-"},
        {"Meridell Wellness &#8211; Ashford &amp; Partners", "Meridell Wellness - Ashford & Partners"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodeXmlText(c.in), c.out) << c.in;
}

// Parses with the app's reader; the tests below look at one element's value and attributes.
std::optional<XmlDocument> parse(std::string_view doc, const vl::XmlLimits& limits = {}) {
    return vl::makeXmlReader(limits)->parse(doc);
}

struct ValueCase {
    const char* doc;
    std::optional<std::string> value;  // of the root element
};

TEST(XmlReaderTree, ElementValues) {
    const ValueCase cases[] = {
        {"<a>plain</a>", "plain"},
        {"<a>  spaced\tout  </a>", "  spaced\tout  "},
        {"<a>\n  two\n  lines\n</a>", "\n  two\n  lines\n"},
        {"<a>crlf\r\nkept</a>", "crlf\r\nkept"},  // no end-of-line normalisation
        {"<a> \n\t </a>", std::nullopt},          // only white space: no value
        {"<a/>", std::nullopt},
        {"<a></a>", std::nullopt},
        {"<a>&#32;</a>", " "},  // white space only after decoding still counts
        // Runs around child elements and comments are joined; white-space runs are dropped.
        {"<a>one<b>inner</b>two</a>", "onetwo"},
        {"<a>\n  <b/>\n  text\n</a>", "\n  text\n"},
        {"<a>x<!-- note -->y</a>", "xy"},
        // CDATA is taken whole and undecoded, tags inside it are text.
        {"<a><![CDATA[ <b>&amp;&#8217;</b> ]]></a>", " <b>&amp;&#8217;</b> "},
        {"<a>A &amp; <![CDATA[&amp;]]> B</a>", "A & &amp; B"},
        {"<a><![CDATA[   ]]></a>", "   "},
        // Entities declared in a DOCTYPE are not expanded (no entity tricks).
        {"<!DOCTYPE a [<!ENTITY e 'boom'>]><a>&e;</a>", "&e;"},
        // Bytes pass through unconverted.
        {"\xEF\xBB\xBF<a>caf\xC3\xA9</a>", "caf\xC3\xA9"},
    };
    for (const auto& c : cases) {
        auto doc = parse(c.doc);
        ASSERT_TRUE(doc) << c.doc;
        EXPECT_EQ(doc->root().value(), c.value) << c.doc;
        EXPECT_EQ(doc->root().hasValue(), c.value.has_value()) << c.doc;
    }
}

TEST(XmlReaderTree, NamesAttributesAndChildren) {
    auto parsed = parse(
        "<?xml version=\"1.0\"?>\n<rss xmlns:dc=\"urn:x\">\n<dc:creator role='a&amp;b&#8217;s' "
        "url=\" spaced\tvalue \">x</dc:creator>\n<Other/><other k=\"1\" k=\"2\"/></rss>");
    ASSERT_TRUE(parsed);
    // The tree holds views into the document's own bytes: they stay valid when the document
    // object moves.
    std::vector<XmlDocument> moved;
    moved.push_back(std::move(*parsed));
    parsed.reset();
    const XmlElement& root = moved.front().root();
    EXPECT_EQ(root.name(), "rss");
    EXPECT_EQ(root.attribute("xmlns:dc"), "urn:x");
    EXPECT_EQ(root.attribute("dc"), std::nullopt);
    ASSERT_EQ(root.children().size(), 3u);
    const XmlElement& creator = root.children()[0];
    EXPECT_EQ(creator.name(), "dc:creator");
    EXPECT_EQ(creator.value(), "x");
    EXPECT_EQ(creator.attribute("role"), "a&b's");
    EXPECT_EQ(creator.attribute("url"), " spaced\tvalue ");          // not normalised
    EXPECT_EQ(creator.attributes()[0].rawValue, "a&amp;b&#8217;s");  // decoded only when asked
    EXPECT_EQ(root.children()[1].name(), "Other");
    // A repeated attribute is listed as written; by name, the last one counts.
    const XmlElement& other = root.children()[2];
    ASSERT_EQ(other.attributes().size(), 2u);
    EXPECT_EQ(other.attribute("k"), "2");
    EXPECT_EQ(other.attributeMap(), (std::map<std::string, std::string>{{"k", "2"}}));
}

TEST(XmlReaderTree, DocumentsThatGiveNoTree) {
    using namespace std::string_view_literals;
    const std::string_view docs[] = {
        "",
        "   \n",
        "just text",
        "<?xml version=\"1.0\"?><!-- nothing -->",
        "<a></b>",  // end tag does not match
        "</a>",     // end tag with nothing open
        "<a><b></a></b>",
        "<a>",  // still open at the end
        "<a><b>text</b>",
        "<a x=1/>",  // broken markup
        "<a>1 < 2</a>",
        "<a/><b/>",           // two roots
        "<a/>trailing text",  // text beside the root
        "<a/>x",              // one byte of it, at the very end
        "<a/>\0"sv,           // XML has no NUL character: not at the end,
        "<a/>\0<b/>junk"sv,   // not after the root,
        "<a>te\0xt</a>"sv,    // nor in the text
        "leading text<a/>",
        "<![CDATA[x]]><a/>",
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>500</title></head>"
        "<body>Error<br></body></html>",
    };
    for (std::string_view d : docs) EXPECT_FALSE(parse(d)) << vl::printableForLog(d);
}

TEST(XmlReaderLimits, SizeDepthAndNodeCountAreBounded) {
    vl::XmlLimits small;
    small.maxDocumentBytes = 64;
    small.maxDepth = 4;
    small.maxNodes = 10;

    const std::string fits = "<a>" + std::string(57, 'x') + "</a>";  // exactly 64 bytes
    ASSERT_EQ(fits.size(), 64u);
    EXPECT_TRUE(parse(fits, small));
    EXPECT_FALSE(parse(fits + " ", small));

    EXPECT_TRUE(parse("<a><b><c><d/></c></b></a>", small));
    EXPECT_FALSE(parse("<a><b><c><d><e/></d></c></b></a>", small));

    EXPECT_TRUE(parse("<a><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", small));       // 10 elements
    EXPECT_FALSE(parse("<a><b/><b/><b/><b/><b/><b/><b/><b/><b/><b/></a>", small));  // 11
    EXPECT_FALSE(parse("<a p='' q='' r='' s='' t='' u='' v='' w='' x='' y=''/>", small));

    // With the default limits, nesting far deeper than any stack could recurse is refused
    // without a crash, whether or not the document is closed.
    std::string deep;
    for (int i = 0; i < 200000; ++i) deep += "<a>";
    EXPECT_FALSE(parse(deep));
    for (int i = 0; i < 200000; ++i) deep += "</a>";
    EXPECT_FALSE(parse(deep));
}

TEST(XmlReaderFile, ReadsWholeFilesWithinTheLimit) {
    vl::test::ScratchDir dir("vl-xml-test");
    vl::XmlLimits limits;
    limits.maxDocumentBytes = 100;
    auto reader = vl::makeXmlReader(limits);

    dir.write("ok.xml", "<a>file</a>");
    auto doc = reader->readFile(dir.path(), "ok.xml");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->root().value(), "file");

    dir.write("big.xml", "<a>" + std::string(94, 'x') + "</a>");  // 101 bytes
    EXPECT_FALSE(reader->readFile(dir.path(), "big.xml"));
    dir.write("empty.xml", "");
    EXPECT_FALSE(reader->readFile(dir.path(), "empty.xml"));
    EXPECT_FALSE(reader->readFile(dir.path(), "missing.xml"));
    std::filesystem::create_directory(dir / "sub");
    EXPECT_FALSE(reader->readFile(dir.path(), "sub"));
}

}  // namespace
