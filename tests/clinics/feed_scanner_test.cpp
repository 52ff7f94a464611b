// The one-pass feed reader against the element tree: on markup it decides it must give what
// the tree gives, and what it leaves undecided must still read as the tree reads it through
// feedFromDocument. The cases are the corners where a hand-written reader and a parser part.

#include "clinics/feed_scanner.h"
#include "clinics/feed_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vl::rss {
namespace {

using Outcome = FeedScan::Outcome;

// The reader is built on the first call, with the default limits, and then shared by the tests for
// the rest of the run. The static keeps the returned reference valid.
const XmlReader& appReader() {
    static const std::unique_ptr<XmlReader> reader = makeXmlReader();
    return *reader;
}

// The number of records goes first, so "no list" and "0 records:" cannot be mixed up. Values are
// put in quotes to make empty and blank ones visible in a failure message.
std::string describe(const std::optional<ClinicRecordList>& list) {
    if (!list) return "no list";
    std::string out = std::to_string(list->size()) + " records:";
    for (const ClinicRecord& r : *list) {
        out += " [";
        for (std::size_t f = 0; f < kClinicFieldCount; ++f) {
            if (auto v = r.field(static_cast<ClinicField>(f)))
                out += std::to_string(f) + "=\"" + std::string(*v) + "\" ";
        }
        for (const ClinicThumbnail::Entry e : r.thumbnail())
            out += "thumb " + std::string(e.name) + "=\"" + std::string(e.value) + "\" ";
        out += "]";
    }
    return out;
}

// Checks both readings of `doc` and returns what the one-pass reader decided.
Outcome readBothWays(const XmlReader& reader, const std::string& doc) {
    // The tree's reading is the yardstick for everything below. The scan is given the limits of
    // the same reader, since with other limits the two could rightly differ on depth, node count
    // or size.
    const std::optional<ClinicRecordList> tree = feedFromTree(reader, doc);
    FeedScan scan = scanFeed(doc, reader.limits());
    if (scan.outcome == Outcome::Records) {
        // The text comparison comes first for its readable message. The next line compares the
        // records themselves, and tests the tree's list for presence before it is dereferenced.
        EXPECT_EQ(describe(scan.records), describe(tree));
        EXPECT_TRUE(tree && scan.records == *tree);
    } else if (scan.outcome == Outcome::NoList) {
        // NoList is a firm statement and not a fallback, so the tree must have no list either. An
        // Undecided outcome claims nothing, which is why there is no branch for it.
        EXPECT_FALSE(tree) << describe(tree);
    }
    // Runs for every outcome. It covers the undecided documents too, where feedFromDocument has to
    // arrive at the tree's answer although the scan gave none.
    EXPECT_EQ(describe(feedFromDocument(reader, doc)), describe(tree));
    return scan.outcome;
}

// Shares its name with the vl::rss::feed that reads a file. The calls are told apart by their
// arguments: a file name and a directory there, a single string of item markup here.
std::string feed(const std::string& items) { return "<rss><channel>" + items + "</channel></rss>"; }

TEST(FeedScanner, AgreesWithTheTreeOnEveryCorner) {
    // The outcome is stated for each document, not just the agreement of the two readings.
    // Otherwise a scan that left everything undecided would pass each row.
    struct Case {
        const char* what;
        std::string doc;
        Outcome outcome;
    };
    // The NUL is added as a string of length one, because a literal converted to std::string would
    // end at it and the "<x" behind it would be lost.
    const std::string nul = feed("<item><title>a</title></item>") + std::string(1, '\0') + "<x";
    // Undecided does not mean refused. The tree may still find a list, as it does for a DOCTYPE,
    // or none, as for a mismatched end tag. Of the markup here, the scan states NoList only for a
    // root that closes without a child element. An empty document or one that is not XML stays
    // Undecided.
    const Case cases[] = {
        // Plain markup, decided in one pass.
        {"prolog, comments, PIs everywhere",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- feed -->\n<rss><channel><?pi x?><item><!-- c --><title>T<?x?>"
         "U</title></item></channel></rss>\n<!-- end --><?end?>\n",
         Outcome::Records},
        {"text of nested elements is not the field's", feed("<item><title>A<b>B<title>x</title></b>C</title></item>"),
         Outcome::Records},
        {"empty and blank CDATA are values, blank text is not",
         feed("<item><title><![CDATA[]]></title><link><![CDATA[  ]]></link><guid>  \r\n\t</guid>"
              "<comments>  <![CDATA[x]]>  y </comments></item>"),
         Outcome::Records},
        {"references decoded run by run, CDATA left alone",
         feed("<item><title>&#x41;&#65;&#0;&#256;&#8212;&amp;#8217;&quot;&lt;&gt;&apos;&#x;&#X41;&am<!---->p;"
              "</title><description><![CDATA[&amp;]]>&amp;</description></item>"),
         Outcome::Records},
        {"last occurrence wins, also without text",
         feed("<item><title>1</title><title>2</title><link>3</link><link/><guid>4</guid><guid></guid></item>"),
         Outcome::Records},
        {"thumbnail: last one, last value per name, decoded, any quotes and spacing",
         feed("<item><media:thumbnail url=\"a\" h=\"1\"/><media:thumbnail\n url\t=\r\n'b&amp;c' w = \"<>\" url=\"d\" "
              "z=\"&#8217;\"></media:thumbnail></item><item><media:thumbnail url=\"x\"/><media:thumbnail/></item>"),
         Outcome::Records},
        {"tags with white space, carriage returns kept",
         "<rss\n a='1'\n><channel ><item\t><title\r\n>a\r\nb</title\n>"
         "</item ></channel\t></rss >",
         Outcome::Records},
        {"the channel is the first child element, whatever its name",
         "<rss>text<!--c--><feed><x/><item><title>A</title></item><Item/></feed><channel><item/></channel></rss>",
         Outcome::Records},
        {"names with digits, dots, dashes, colons",
         feed("<item><a.b-c:d_1>x</a.b-c:d_1><dc:creator>c</dc:creator></item>"), Outcome::Records},
        {"an XML declaration inside an element", feed("<item><?xml version='1.0'?><title>t</title></item>"),
         Outcome::Records},
        {"vertical tab and form feed are text, not white space", feed("<item><title>\v\f</title></item>"),
         Outcome::Records},
        {"'<' and '>' inside an attribute value", feed("<item><media:thumbnail url=\"<a>\"/></item>"),
         Outcome::Records},
        {"a root without a child element", "<rss>text<![CDATA[x]]><!--c--></rss>", Outcome::NoList},
        {"an empty root", "<rss/>", Outcome::NoList},

        // Left to the tree, which reads them as it always has.
        {"DOCTYPE", "<!DOCTYPE rss>" + feed("<item/>"), Outcome::Undecided},
        {"a NUL byte after the root", nul, Outcome::Undecided},
        {"one byte after the root (read by the tree)", feed("<item/>") + "x", Outcome::Undecided},
        {"two bytes after the root", feed("<item/>") + "xy", Outcome::Undecided},
        {"text before the root", "x" + feed("<item/>"), Outcome::Undecided},
        {"CDATA beside the root", feed("") + "<![CDATA[]]>", Outcome::Undecided},
        {"a second root", feed("") + "<rss/>", Outcome::Undecided},
        {"form feed inside a tag", feed("<item\f/>"), Outcome::Undecided},
        {"non-ASCII names", feed("<item><t\xC3\xA9>x</t\xC3\xA9></item>"), Outcome::Undecided},
        {"mismatched end tag", feed("<item><title>x</titl></item>"), Outcome::Undecided},
        {"end tag longer than the open one", feed("<item><title>x</titles></item>"), Outcome::Undecided},
        {"end tag with nothing open", feed("") + "</rss>", Outcome::Undecided},
        {"unclosed element", "<rss><channel><item>", Outcome::Undecided},
        {"unquoted attribute", feed("<item><media:thumbnail url=a/></item>"), Outcome::Undecided},
        {"attribute without value", feed("<item><media:thumbnail url/></item>"), Outcome::Undecided},
        {"attribute right after a quote", feed("<item><media:thumbnail a=\"1\"b=\"2\"/></item>"), Outcome::Undecided},
        {"broken empty tag", feed("<item/ >"), Outcome::Undecided},
        {"unterminated comment", feed("<!-- x"), Outcome::Undecided},
        {"unterminated CDATA", feed("<item><title><![CDATA[x</title></item>"), Outcome::Undecided},
        {"PI without a target", feed("<? x?>"), Outcome::Undecided},
        {"'<' at the end", feed("") + "<", Outcome::Undecided},
        {"'<!' of nothing known", feed("<!x>"), Outcome::Undecided},
        {"empty document", "", Outcome::Undecided},
        {"not XML", "Service Unavailable", Outcome::Undecided},
    };
    for (const Case& c : cases) {
        // readBothWays makes checks of its own, and their failures would not say which case was
        // running without this trace.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readBothWays(appReader(), c.doc), c.outcome);
    }
}

TEST(FeedScanner, ReadsTheValuesTheRulesGive) {
    // One item that brings several rules together. The title joins "A" and "C" and leaves out the
    // nested "B", the empty CDATA counts as a value, and the blank guid does not.
    const auto list =
        feedFromDocument(feed("<item><title>A<b>B</b>C</title><link><![CDATA[]]></link><guid>  </guid>"
                              "<media:thumbnail w='2' url=\"a&amp;b\" w=\"3\"/></item>"));
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 1u);
    const ClinicRecord& r = list->front();
    EXPECT_EQ(r.title(), "AC");
    EXPECT_EQ(r.link(), "");  // present, empty
    EXPECT_EQ(r.guid(), std::nullopt);
    // The attribute w is given twice and the later value, 3, is kept. The reference in url is
    // decoded, so "a&amp;b" is compared as "a&b".
    EXPECT_TRUE(r.thumbnail() == (std::initializer_list<ClinicThumbnail::Entry>{{"url", "a&b"}, {"w", "3"}}));
}

TEST(FeedScanner, LimitsAreThoseOfTheReader) {
    // The limits are tiny so that short documents can sit exactly on them: 120 bytes, 4 levels of
    // nesting and 8 nodes, where elements and attributes count together.
    const std::unique_ptr<XmlReader> small =
        makeXmlReader(XmlLimits{.maxDocumentBytes = 120, .maxDepth = 4, .maxNodes = 8});
    struct Case {
        const char* what;
        std::string doc;
        Outcome outcome;
        bool list;
    };
    // The levels are rss 1, channel 2, item 3, title 4 and b 5. Without the b element the same
    // document stays at 4, which is still allowed.
    const std::string atDepth = feed("<item><title><b>x</b></title></item>");  // depth 5 at <b>
    // The row at the node limit has five elements (rss, channel, two items and y) and three
    // attributes (a, b and c), so 8 in all; one more of either kind makes 9. The bare feed with
    // one item takes 37 bytes, so 83 spaces bring it to exactly 120 and 84 to 121. Too large a
    // document is decided at once as NoList, while too much depth or too many nodes leaves it
    // Undecided.
    const Case cases[] = {
        {"depth at the limit", feed("<item><title>x</title></item>"), Outcome::Records, true},
        {"one level deeper", atDepth, Outcome::Undecided, false},
        {"elements and attributes at the limit", feed("<item a='1' b='2'/><item/><y c='3'/>"), Outcome::Records, true},
        {"one attribute more", feed("<item a='1' b='2'/><item/><y c='3' d='4'/>"), Outcome::Undecided, false},
        {"one element more", feed("<item a='1' b='2'/><item/><y c='3'/><z/>"), Outcome::Undecided, false},
        {"size at the limit", feed("<item/>" + std::string(120 - feed("<item/>").size(), ' ')), Outcome::Records, true},
        {"one byte over", feed("<item/>" + std::string(121 - feed("<item/>").size(), ' ')), Outcome::NoList, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readBothWays(*small, c.doc), c.outcome);
        // After an Undecided scan the tree gets its turn, so the outcome alone does not show
        // whether a list comes back. For the rows over a limit, the tree has to refuse as well.
        EXPECT_EQ(feedFromDocument(*small, c.doc).has_value(), c.list);
    }
    // The same documents within the app's limits all give a list.
    for (const Case& c : cases) EXPECT_TRUE(feedFromDocument(appReader(), c.doc)) << c.what;
}

}  // namespace
}  // namespace vl::rss
