#pragma once
// The two fixed tables behind the drop-down's search lists: 74 body parts and 99 symptoms,
// each row leading to the one vertebra whose nerves serve that part or with which that
// complaint is linked. A row's id is its position counted from 1, which is also the row
// number the list view reports. Row texts are shown exactly as written here.

#include <string>
#include <string_view>
#include <vector>

namespace vl {

struct SearchRow {
    int id;
    std::string_view text;
    std::string_view vertebra;  // a vertebra identifier of the catalogue
};

const std::vector<SearchRow>& bodyPartTable();
const std::vector<SearchRow>& symptomTable();

// The row with `id` (from 1), or null when the table has no such row.
const SearchRow* findSearchRow(const std::vector<SearchRow>& table, int id);

// The row texts in table order: the data a list view is built from.
std::vector<std::string> rowTexts(const std::vector<SearchRow>& table);

}  // namespace vl
