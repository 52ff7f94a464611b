#pragma once
// A clinic as the maker's feed describes it: one record per `item` of a state's feed. Every
// field but `thumbnail` is the decoded text of the item's child element of the same name
// (`dc_creator` from "dc:creator", `content_encoded` from "content:encoded"), or absent when
// the item has no such element or it holds no text. `thumbnail` carries the attributes of
// "media:thumbnail" and is empty when there is none.
//
// What the clinic finder does with them: `title` is the clinic's name, `description` its
// location, `link` its telephone number (dialled as "tel:" + link), `guid` its booking page,
// `enclosure` its own web page and `googlemap` its map address. The other fields are carried
// along and not shown.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vl {

struct ClinicRecord {
    std::optional<std::string> title;
    std::optional<std::string> description;
    std::optional<std::string> link;
    std::optional<std::string> guid;
    std::optional<std::string> enclosure;
    std::optional<std::string> googlemap;
    std::optional<std::string> pubDate;
    std::optional<std::string> descriptionB;
    std::optional<std::string> comments;
    std::optional<std::string> dc_creator;
    std::optional<std::string> content_encoded;
    std::map<std::string, std::string> thumbnail;

    bool operator==(const ClinicRecord&) const = default;
};

// The records in the order of their items. Clinics are numbered from 1 (the list's row
// index): clinic n is element n - 1.
using ClinicRecordList = std::vector<ClinicRecord>;

}  // namespace vl
