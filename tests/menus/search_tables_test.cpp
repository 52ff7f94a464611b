/*
 * Checks the two search tables, body parts and symptoms, as data and through the lookup functions
 * that read them. Most tests loop over one shared list that pairs each table with its expected row
 * count, so a row added or removed means changing that count too. Together they tie three things
 * to each other: ids that follow row position, vertebra names that exist in the catalogue, and
 * lookups by id that return the matching row. A handful of rows is also compared word for word.
 */
#include "menus/search_tables.h"

#include <gtest/gtest.h>

#include <set>

#include "spine/vertebra_catalogue.h"

namespace {

using vl::SearchRow;
using Table = std::vector<SearchRow>;

struct Named {
    const char* name;
    // A reference, not a copy, so that the lookup test can compare the returned pointer with the
    // address of the table's own last row.
    const Table& table;
    std::size_t rows;
};

const Named kTables[] = {
    {"body parts", vl::bodyPartTable(), 74},
    {"symptoms", vl::symptomTable(), 99},
};

TEST(SearchTables, IdsCountFromOneAndTextsAreDistinct) {
    for (const Named& t : kTables) {
        SCOPED_TRACE(t.name);
        // A wrong count ends the whole test here, so the tables after it in the list go unchecked
        // in that run.
        ASSERT_EQ(t.table.size(), t.rows);
        std::set<std::string_view> texts;
        for (std::size_t i = 0; i < t.table.size(); ++i) {
            // Ids are the index plus one: the row at index 0 has id 1, and the last body part, at
            // index 73, has id 74.
            EXPECT_EQ(t.table[i].id, static_cast<int>(i) + 1);
            EXPECT_FALSE(t.table[i].text.empty());
            EXPECT_TRUE(texts.insert(t.table[i].text).second) << "twice: " << t.table[i].text;
        }
    }
}

// Every row leads to a vertebra of the catalogue, and every vertebra is reached from each table.
TEST(SearchTables, RowsAndVertebraeCoverEachOther) {
    for (const Named& t : kTables) {
        SCOPED_TRACE(t.name);
        std::set<std::string_view> reached;
        for (const SearchRow& row : t.table) {
            EXPECT_NE(vl::findVertebra(row.vertebra), nullptr) << row.text << " -> " << row.vertebra;
            reached.insert(row.vertebra);
        }
        for (const vl::Vertebra& v : vl::vertebrae()) {
            EXPECT_TRUE(reached.contains(v.identifier)) << v.identifier;
        }
    }
}

TEST(SearchTables, SpotRowsAsTabled) {
    struct Case {
        const Table& table;
        int id;
        const char* text;
        const char* vertebra;
    };
    const Table& body = vl::bodyPartTable();
    const Table& symptoms = vl::symptomTable();
    // "Gallbladder" stands in both tables under different ids, 27 and 40, and leads to T4 from
    // each.
    const Case cases[] = {
        {body, 1, "Abdomen", "L2"},
        {body, 27, "Gallbladder", "T4"},
        {body, 44, "Neck Muscles", "C6"},
        {body, 45, "Neck Glands", "C5"},
        {body, 64, "Symathetic N.S.", "C1"},  // the row's own spelling
        {body, 72, "Uterus", "T3"},
        {body, 74, "Wrists", "T1"},
        {symptoms, 1, "Acne or Pimples", "T11"},
        {symptoms, 40, "Gallbladder", "T4"},
        {symptoms, 64, "Lowered Resistance", "T8"},
        {symptoms, 74, "Pain at end of Spine", "Coccyx"},
        {symptoms, 78, "Pruritus (Itching)", "Coccyx"},
        {symptoms, 82, "Sacroiliac", "Sacrum"},
        {symptoms, 99, "Weak Legs", "L5"},
    };
    for (const Case& c : cases) {
        const SearchRow* row = vl::findSearchRow(c.table, c.id);
        // Must stop the test on null, since the next lines dereference the row.
        ASSERT_NE(row, nullptr) << c.text;
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->text, c.text);
        EXPECT_EQ(row->vertebra, c.vertebra) << c.text;
    }
}

TEST(SearchTables, LookupRejectsIdsOutsideTheTable) {
    for (const Named& t : kTables) {
        SCOPED_TRACE(t.name);
        const int n = static_cast<int>(t.rows);
        EXPECT_EQ(vl::findSearchRow(t.table, 0), nullptr);
        EXPECT_EQ(vl::findSearchRow(t.table, -1), nullptr);
        // With 74 body parts, id 75 is refused while 74 still yields the last row.
        EXPECT_EQ(vl::findSearchRow(t.table, n + 1), nullptr);
        EXPECT_EQ(vl::findSearchRow(t.table, n), &t.table.back());
    }
}

TEST(SearchTables, RowTextsKeepTableOrder) {
    for (const Named& t : kTables) {
        const std::vector<std::string> texts = vl::rowTexts(t.table);
        // Equal sizes are required first because the loop indexes the table by positions in the
        // texts.
        ASSERT_EQ(texts.size(), t.rows);
        for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i], t.table[i].text);
    }
}

}  // namespace
