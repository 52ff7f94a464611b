#include "clinics/feed_reader.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using vl::ClinicField;
using vl::ClinicRecord;
using vl::ClinicRecordList;
using vl::rss::feedFromDocument;

std::string feedOf(const std::string& items, const std::string& channelHead = "<title>Clinics</title>") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<rss version=\"2.0\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n<channel>\n" +
           channelHead + "\n" + items + "\n</channel>\n</rss>\n";
}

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
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 2u);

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
    EXPECT_EQ(a.link(), std::nullopt);
    EXPECT_TRUE(a.thumbnail() == (std::initializer_list<vl::ClinicThumbnail::Entry>{{"url", "b"}}));

    EXPECT_EQ((*records)[1], ClinicRecord{});  // nothing recognised at all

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
    vl::test::ScratchDir dir("vl-feed-test");
    dir.write("FindChiroList_KY.rss", feedOf("<item><title>Only</title></item>"));
    auto records = vl::rss::feed("FindChiroList_KY.rss", dir.path());
    ASSERT_TRUE(records);
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().title(), "Only");

    EXPECT_FALSE(vl::rss::feed("FindChiroList_TX.rss", dir.path()));  // missing
    dir.write("empty.rss", "");
    EXPECT_FALSE(vl::rss::feed("empty.rss", dir.path()));  // as after a download that gave nothing

    // A file over the download cap is not read, even when it is a good feed.
    const std::string padded = feedOf("<item><title>Big</title></item>") + std::string(4u * 1024u * 1024u, ' ');
    dir.write("big.rss", padded);
    EXPECT_FALSE(vl::rss::feed("big.rss", dir.path()));
}

}  // namespace
