// Records share their list's text: copies outlive the list, and equality is by the texts.

#include "clinics/clinic_record.h"
#include "clinics/feed_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace vl {
namespace {

TEST(ClinicRecord, ACopyOutlivesItsList) {
    std::optional<ClinicRecordList> list = rss::feedFromDocument(
        "<rss><channel><item><title>One</title></item><item><title>Two &amp; more</title>"
        "<media:thumbnail url=\"t.jpg\"/></item></channel></rss>");
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), 2u);
    const ClinicRecord kept = (*list)[1];
    list.reset();  // the list and its other record are gone
    EXPECT_EQ(kept.title(), "Two & more");
    EXPECT_EQ(kept.thumbnail().find("url"), "t.jpg");
    EXPECT_EQ(kept, ClinicRecord::make({{ClinicField::title, "Two & more"}}, {{"url", "t.jpg"}}));
}

TEST(ClinicRecord, MadeByHandAndComparedByText) {
    const ClinicRecord r = ClinicRecord::make(
        {{ClinicField::link, "1"}, {ClinicField::title, "T"}, {ClinicField::link, "2"}, {ClinicField::comments, ""}},
        {{"width", "9"}, {"url", "a"}, {"width", "10"}});
    EXPECT_EQ(r.link(), "2");  // the last value of a field counts
    EXPECT_EQ(r.comments(), "");
    EXPECT_EQ(r.guid(), std::nullopt);
    EXPECT_TRUE(r.thumbnail() == (std::initializer_list<ClinicThumbnail::Entry>{{"url", "a"}, {"width", "10"}}));

    struct Case {
        const char* what;
        ClinicRecord other;
        bool equal;
    };
    const Case cases[] = {
        {"same texts, own storage",
         ClinicRecord::make({{ClinicField::title, "T"}, {ClinicField::link, "2"}, {ClinicField::comments, ""}},
                            {{"url", "a"}, {"width", "10"}}),
         true},
        {"an empty field is not an absent one",
         ClinicRecord::make({{ClinicField::title, "T"}, {ClinicField::link, "2"}}, {{"url", "a"}, {"width", "10"}}),
         false},
        {"another thumbnail value",
         ClinicRecord::make({{ClinicField::title, "T"}, {ClinicField::link, "2"}, {ClinicField::comments, ""}},
                            {{"url", "a"}, {"width", "9"}}),
         false},
        {"no thumbnail",
         ClinicRecord::make({{ClinicField::title, "T"}, {ClinicField::link, "2"}, {ClinicField::comments, ""}}), false},
        {"nothing at all", ClinicRecord{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(r == c.other, c.equal) << c.what;
    EXPECT_EQ(ClinicRecord{}, ClinicRecord::make({}));
}

}  // namespace
}  // namespace vl
