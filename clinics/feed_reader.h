#pragma once
// The feed reader `rss`: its one operation `feed` turns a state's clinic feed (RSS 2.0, as
// the maker's server publishes it) into the record list.
//
// How a document is read:
// - The root element's name and attributes are not checked. Its first child element is the
//   channel, whatever its name; a root without a child element gives none.
// - Every child of the channel named "item" is one clinic, in document order; the channel's
//   other children are skipped, and so is anything nested below an item's direct children.
// - Inside an item, children are matched by name literally, with case and prefix
//   ("dc:creator", "content:encoded", "media:thumbnail"; no namespace resolution). A name
//   given twice takes its last occurrence. "media:thumbnail" gives its attributes, replacing
//   those of an earlier one. "enclosure" gives its text content; one that only carries
//   attributes gives no value.
// - Values are the XML reader's decoded element values (see platform/services/xml_reader.h).
// - A file that cannot be read, holds no element, is not well-formed or is larger than the
//   download cap gives none; a channel without items gives an empty list. Whatever the
//   reader's limits, a document of 4 GiB or more gives none: the record list's text is
//   indexed with 32 bits.
//
// How it is read: the XmlReader parses the document into its element tree and the record
// list is filled from that tree. Feeds are a few kilobytes with 5 to 20 clinics, read in
// microseconds (bench/feed_reader_bench.cpp), so there is no second way of reading them.
//
// The reader keeps nothing between calls; the caller owns the list it gets.

#include "clinics/clinic_record.h"
#include "platform/services/xml_reader.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

namespace vl::rss {

// The file name `feed` reads when a caller names none. The clinic list always passes the
// state's own file name ("FindChiroList_KY.rss") and the temporary directory.
inline constexpr std::string_view kDefaultFileName = "index.rss";

// Documents this size and larger are never read (see above).
inline constexpr std::size_t kMaxDocumentBytes = UINT32_MAX;

// Reads the file `fileName` in `directory` with the reader's own XML reader, made once on
// first use.
std::optional<ClinicRecordList> feed(std::string_view fileName, const std::filesystem::path& directory);

// The same with a given XML reader (tests, fuzzing, other limits).
std::optional<ClinicRecordList> feed(const XmlReader& reader, std::string_view fileName,
                                     const std::filesystem::path& directory);

// Reads a document held in memory, within `reader`'s limits.
std::optional<ClinicRecordList> feedFromDocument(std::string_view document);
std::optional<ClinicRecordList> feedFromDocument(const XmlReader& reader, std::string_view document);

}  // namespace vl::rss
