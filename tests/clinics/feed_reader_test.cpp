/*
 * Checks how the text of an RSS feed becomes a list of clinic records, first from strings through
 * feedFromDocument and at the end from files through vl::rss::feed. The helpers wrap item markup
 * in a whole document, and the result is compared either as one line of text or record by record.
 * Two results are kept apart throughout: no list, for input that cannot be read as a feed, and an
 * empty list, for a well-formed document without items. The table tests carry a label or the
 * document itself into the failure message, so that a failing row can be told from its neighbours.
 */
#include "clinics/feed_reader.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::ClinicField;
using vl::ClinicRecord;
using vl::ClinicRecordList;
using vl::rss::feedFromDocument;

// Puts channelHead before the items, so by default the channel also holds a title that must not be
// taken for a clinic's. Only the dc prefix is declared here, yet the tests use media:thumbnail and
// content:encoded inside it: names are matched as written, prefix included, and a missing
// namespace declaration does not stop the reading.
std::string feedOf(const std::string& items, const std::string& channelHead = "<title>Clinics</title>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n" +
           channelHead + "\n" + items + "\n</channel>\n</rss>\n";
}

// Every field of every record as one line, for comparing whole lists in a table.
std::string describe(const std::optional<ClinicRecordList>& list) {
    // A missing list must not look like an empty one: the first gives "none", the second gives an
    // empty string.
    if (!list) return "none";
    std::string out;
    for (const ClinicRecord& r : *list) {
        // The brackets are written even for a record with no values, so two records of which the
        // second is bare give "[thumb:url=d ][]" and the number of records stays visible.
        out += "[";
        for (std::size_t f = 0; f < vl::kClinicFieldCount; ++f) {
            // An absent field is skipped, while a present but empty one still prints its number.
            // So "[0= ]" means a title that is there and empty, and "[]" means no title. The cast
            // relies on the ClinicField values running from 0 up to kClinicFieldCount - 1.
            if (auto v = r.field(static_cast<ClinicField>(f))) out += std::to_string(f) + "=" + std::string(*v) + " ";
        }
        for (const vl::ClinicThumbnail::Entry e : r.thumbnail())
            out += "thumb:" + std::string(e.name) + "=" + std::string(e.value) + " ";
        out += "]";
    }
    return out;
}

// Adds no prolog, line breaks or other white space of its own, so that a case decides every byte
// between the channel tags.
std::string plain(const std::string& items) { return "<rss><channel>" + items + "</channel></rss>"; }

// The markup corners where a feed's bytes could be misread: comments, processing instructions,
// CDATA, white space inside tags, odd names, and markup that is not well-formed. Field numbers
// are those of ClinicField: 0 title, 1 description, 2 link, 3 guid, 8 comments, 9 dc_creator.
TEST(FeedReader, MarkupCorners) {
    // The document is a std::string and not a pointer, because one case holds a NUL byte and a
    // pointer would end there. The expected text is in the form that describe gives, or "none"
    // where the document must be refused.
    struct Case {
        const char* what;
        std::string doc;
        const char* records;
    };
    // The reference case is the densest. "&amp;#8217;" becomes "&#8217;" and is not decoded a
    // second time, "&#0;" vanishes, and "&#8212;" turns into two plain dashes. "&am<!---->p;"
    // stays "&amp;" because the comment splits the text into two runs, neither of which holds a
    // whole reference. In the blank text case, the comments field drops the blank run before the
    // CDATA but keeps the white space around "y", giving "x  y " and then the separator from
    // describe.
    const Case cases[] = {
        {"prolog, comments, PIs everywhere",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- feed -->\n<rss><channel><?pi x?><item><!-- c --><title>T<?x?>"
         "U</title></item></channel></rss>\n<!-- end --><?end?>\n",
         "[0=TU ]"},
        {"text of nested elements is not the field's", plain("<item><title>A<b>B<title>x</title></b>C</title></item>"),
         "[0=AC ]"},
        {"empty and blank CDATA are values, blank text is not",
         plain("<item><title><![CDATA[]]></title><link><![CDATA[  ]]></link><guid>  \r\n\t</guid>"
               "<comments>  <![CDATA[x]]>  y </comments></item>"),
         "[0= 2=   8=x  y  ]"},
        {"references decoded run by run, CDATA left alone",
         plain("<item><title>&#x41;&#65;&#0;&#256;&#8212;&amp;#8217;&quot;&lt;&gt;&apos;&#x;&#X41;&am<!---->p;"
               "</title><description><![CDATA[&amp;]]>&amp;</description></item>"),
         "[0=AA\u0100--&#8217;\"<>\'&#x;&#X41;&amp; 1=&amp;& ]"},
        {"last occurrence wins, also without text",
         plain("<item><title>1</title><title>2</title><link>3</link><link/><guid>4</guid><guid></guid></item>"),
         "[0=2 ]"},
        {"thumbnail: last one, last value per name, decoded, any quotes and spacing",
         plain("<item><media:thumbnail url=\"a\" h=\"1\"/><media:thumbnail\n url\t=\r\n'b&amp;c' w = \"<>\" url=\"d\" "
               "z=\"&#8217;\"></media:thumbnail></item><item><media:thumbnail url=\"x\"/><media:thumbnail/></item>"),
         "[thumb:url=d thumb:w=<> thumb:z=' ][]"},
        {"tags with white space, carriage returns kept",
         "<rss\n a='1'\n><channel ><item\t><title\r\n>a\r\nb</title\n></item ></channel\t></rss >", "[0=a\r\nb ]"},
        {"names with digits, dots, dashes, colons",
         plain("<item><a.b-c:d_1>x</a.b-c:d_1><dc:creator>c</dc:creator></item>"), "[9=c ]"},
        {"vertical tab and form feed are text, not white space", plain("<item><title>\v\f</title></item>"),
         "[0=\v\f ]"},
        {"'<' and '>' inside an attribute value", plain("<item><media:thumbnail url=\"<a>\"/></item>"),
         "[thumb:url=<a> ]"},
        {"non-ASCII names", plain("<item><t\xC3\xA9>x</t\xC3\xA9><title>t</title></item>"), "[0=t ]"},
        {"DOCTYPE", "<!DOCTYPE rss>" + plain("<item><title>t</title></item>"), "[0=t ]"},
        {"a root without a child element", "<rss>text<![CDATA[x]]><!--c--></rss>", "none"},
        {"text before the root", "x" + plain("<item/>"), "none"},
        {"text after the root", plain("<item/>") + "xy", "none"},
        {"a second root", plain("") + "<rss/>", "none"},
        {"a NUL byte after the root", plain("<item/>") + std::string(1, '\0') + "<x", "none"},
        {"mismatched end tag", plain("<item><title>x</titl></item>"), "none"},
        {"end tag longer than the open one", plain("<item><title>x</titles></item>"), "none"},
        {"end tag with nothing open", plain("") + "</rss>", "none"},
        {"unclosed element", "<rss><channel><item>", "none"},
        {"unquoted attribute", plain("<item><media:thumbnail url=a/></item>"), "none"},
        {"attribute without value", plain("<item><media:thumbnail url/></item>"), "none"},
        {"attribute right after a quote", plain("<item><media:thumbnail a=\"1\"b=\"2\"/></item>"), "none"},
        {"broken empty tag", plain("<item/ >"), "none"},
        {"form feed inside a tag", plain("<item\f/>"), "none"},
        {"unterminated comment", plain("<!-- x"), "none"},
        {"unterminated CDATA", plain("<item><title><![CDATA[x</title></item>"), "none"},
        {"'<' at the end", plain("") + "<", "none"},
        {"'<!' of nothing known", plain("<!x>"), "none"},
    };
    // EXPECT and not ASSERT, so one failing row does not hide the rows after it.
    for (const Case& c : cases) EXPECT_EQ(describe(feedFromDocument(c.doc)), c.records) << c.what;
}

// Eleven text fields and the thumbnail make the twelve. Each value differs from the others, so a
// value stored under the wrong field would show up in the comparison.
TEST(FeedReader, ReadsAllTwelveFieldsOfEachItemInOrder) {
    const std::string doc = feedOf(
        "<item>\n"
        "<title>Meridell Wellness &#8211; Bluegate</title>\n"
        "<description>19 Paddock Lane, Bluegate, KY</description>\n"
        "<link>(859) 555-0156</link>\n"
        "<guid>https://www.example.org/book?c=1&amp;d=2</guid>\n"
        "<enclosure>https://www.example.org/bluegate</enclosure>\n"
        "<googlemap>geo:0,0?q=19+Paddock+Lane</googlemap>\n"
        "<pubDate>Mon, 06 Jan 2025 09:00:00 -0500</pubDate>\n"
        "<descriptionB>Second line</descriptionB>\n"
        "<comments>Open Saturdays</comments>\n"
        "<dc:creator>Meridell</dc:creator>\n"
        "<content:encoded><![CDATA[<p>Welcome &amp; hello</p>]]></content:encoded>\n"
        "<media:thumbnail url=\"https://www.example.org/t.jpg\" width=\"120\"/>\n"
        "</item>\n"
        "<item><title>Second</title><description>Two</description><link>2</link></item>");
    auto records = feedFromDocument(doc);
    // The later lines dereference the optional and index the list, so the test has to stop here if
    // either check fails.
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);

    // Two kinds of decoding meet in this record. The guid is ordinary text, so "&amp;" becomes
    // "&", and the title's "&#8211;" becomes a single plain dash. The encoded content comes from
    // CDATA, so its "&amp;" and its tags stay as they were written.
    const ClinicRecord expected = ClinicRecord::make(
        {
            {ClinicField::title, "Meridell Wellness - Bluegate"},
            {ClinicField::description, "19 Paddock Lane, Bluegate, KY"},
            {ClinicField::link, "(859) 555-0156"},
            {ClinicField::guid, "https://www.example.org/book?c=1&d=2"},
            {ClinicField::enclosure, "https://www.example.org/bluegate"},
            {ClinicField::googlemap, "geo:0,0?q=19+Paddock+Lane"},
            {ClinicField::pubDate, "Mon, 06 Jan 2025 09:00:00 -0500"},
            {ClinicField::descriptionB, "Second line"},
            {ClinicField::comments, "Open Saturdays"},
            {ClinicField::dc_creator, "Meridell"},
            {ClinicField::content_encoded, "<p>Welcome &amp; hello</p>"},
        },
        {{"url", "https://www.example.org/t.jpg"}, {"width", "120"}});
    EXPECT_EQ((*records)[0], expected);
    EXPECT_EQ((*records)[0].thumbnail().find("width"), "120");

    const ClinicRecord second = ClinicRecord::make(
        {{ClinicField::title, "Second"}, {ClinicField::description, "Two"}, {ClinicField::link, "2"}});
    // Comparing the whole record, and not just its three fields, also shows that nothing of the
    // first item, such as its guid or thumbnail, is carried over into the second.
    EXPECT_EQ((*records)[1], second);
}

TEST(FeedReader, ItemRules) {
    auto records = feedFromDocument(feedOf(
        // Last occurrence wins, also when it is empty; the last thumbnail replaces the first.
        "<item><title>First</title><title>Second</title><link>1</link><link/>"
        "<media:thumbnail url=\"a\" height=\"9\"/><media:thumbnail url=\"b\"/></item>\n"
        // Attributes-only enclosure gives nothing; other prefixes and cases are not recognised;
        // grandchildren are not looked at; white-space-only values are absent.
        "<item><enclosure url=\"https://www.example.org/x\" type=\"text/html\"/>"
        "<atom:creator>no</atom:creator><creator>no</creator><Title>no</Title>"
        "<extra><title>nested</title></extra><description>  \n  </description></item>\n"
        // Values keep their surrounding white space and line breaks.
        "<item><description>\n    Suite 2\n    Main St\n</description></item>"));
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 3u);

    const ClinicRecord& a = (*records)[0];
    EXPECT_EQ(a.title(), "Second");
    // The link was "1" until the empty element came. The later occurrence wipes the earlier value
    // and leaves the field absent, not empty.
    EXPECT_EQ(a.link(), std::nullopt);
    // The last thumbnail replaces the earlier one as a whole and is not merged with it: height="9"
    // from the first element is gone.
    EXPECT_TRUE(a.thumbnail() == (std::initializer_list<vl::ClinicThumbnail::Entry>{{"url", "b"}}));

    EXPECT_EQ((*records)[1], ClinicRecord{});  // nothing recognised at all

    // Only a value made up entirely of white space counts as absent. Once a run holds other text,
    // its line breaks and indentation stay in the value.
    EXPECT_EQ((*records)[2].description(), "\n    Suite 2\n    Main St\n");
}

TEST(FeedReader, ChannelIsTheRootsFirstChildWhateverItsName) {
    // Items are taken only from the first child; a later real channel is ignored, and so are
    // the channel's non-item children and items directly under the root.
    auto records = feedFromDocument(
        "<rss><feed><meta/><item><title>A</title></item><notitem/><item><title>B</title></item></feed>"
        "<channel><item><title>C</title></item></channel></rss>");
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);
    EXPECT_EQ((*records)[0].title(), "A");
    EXPECT_EQ((*records)[1].title(), "B");

    // The title comes first here, so it is taken as the channel. It has no item children, which
    // gives an empty list and not a missing one, and the item in the real channel is not looked
    // for.
    auto wrongOrder = feedFromDocument("<rss><title>x</title><channel><item/></channel></rss>");
    ASSERT_TRUE(wrongOrder);
    EXPECT_TRUE(wrongOrder->empty());
}

TEST(FeedReader, NoneVersusEmptyList) {
    struct Case {
        const char* doc;
        std::optional<std::size_t> items;  // none: no record list
    };
    const Case cases[] = {
        {"", std::nullopt},
        {"Service Unavailable", std::nullopt},
        {"<rss/>", std::nullopt},  // root without a child element
        {"<rss>text only</rss>", std::nullopt},
        {"<rss><channel><item></channel></rss>", std::nullopt},  // not well-formed
        {"<rss><channel><title>x</title></channel>", std::nullopt},
        {"<rss><channel/></rss>", 0},
        {"<rss><channel><title>No clinics yet</title></channel></rss>", 0},
        // A well-formed XHTML error page reads as a feed without items.
        {"<html><head><title>404 Not Found</title></head><body><h1>Not Found</h1></body></html>", 0},
    };
    // The optional in the case says which of the two results is due, and its number is read only
    // in the branch where it is set. For the XHTML page the root's first child is the head, which
    // holds a title but no item, hence 0 and not none.
    for (const auto& c : cases) {
        auto records = feedFromDocument(c.doc);
        if (!c.items) {
            EXPECT_FALSE(records) << c.doc;
        } else {
            ASSERT_TRUE(records) << c.doc;
            EXPECT_EQ(records->size(), *c.items) << c.doc;
        }
    }
}

TEST(FeedReader, ReadsTheNamedFileInTheDirectory) {
    // The files go into a scratch directory that is handed to the reader with the file name, so
    // the test does not depend on feeds that lie elsewhere.
    vl::test::ScratchDir dir("vl-feed-test");
    dir.write("FindChiroList_KY.rss", feedOf("<item><title>Only</title></item>"));
    auto records = vl::rss::feed("FindChiroList_KY.rss", dir.path());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().title(), "Only");

    EXPECT_FALSE(vl::rss::feed("FindChiroList_TX.rss", dir.path()));  // missing
    dir.write("empty.rss", "");
    // An empty file exists and can be opened, yet gives the same result as a missing one, so a
    // caller cannot tell the two apart by the return value.
    EXPECT_FALSE(vl::rss::feed("empty.rss", dir.path()));  // as after a download that gave nothing

    // A file over the download cap is not read, even when it is a good feed.
    const std::string padded = feedOf("<item><title>Big</title></item>") + std::string(4u * 1024u * 1024u, ' ');
    // The spaces alone take 4 * 1024 * 1024 = 4194304 bytes, and the feed comes on top of them.
    // They stand after the closing root tag, where white space is allowed, so it is the size and
    // not the markup that gets the file refused.
    dir.write("big.rss", padded);
    EXPECT_FALSE(vl::rss::feed("big.rss", dir.path()));
}

}  // namespace
