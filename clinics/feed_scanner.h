#pragma once
// The feed reader's fast path: reads a clinic feed into its record list in one pass over the
// document's bytes, with no element tree and no copy of the document, the texts decoded
// straight into the list's shared text.
//
// It keeps every rule of the tree-based path (XmlReader + recordsFromTree, see feed_reader.h
// and xml_reader.h): the same records, the same limits, the same decoding. It does so by only
// deciding documents made of the plain markup feeds are written in: elements with ASCII names,
// quoted attributes, character data, CDATA sections, comments, processing instructions and
// the XML declaration, one root element, an optional byte order mark. Anything else, and
// anything it would have to refuse (broken markup, a limit reached, a NUL byte, a DOCTYPE,
// names with other bytes, text beside the root), it leaves undecided, and the caller asks the
// tree-based path, which then decides as it always has. So a document is never refused, or
// read differently, because of this path; a fuzz target holds the two paths to it.

#include "clinics/clinic_record.h"
#include "platform/services/xml_reader.h"

#include <optional>
#include <string_view>

namespace vl::rss {

struct FeedScan {
    enum class Outcome {
        Records,    // a well-formed feed: `records` is its list
        NoList,     // no list: the document is over the size limit (or kMaxDocumentBytes), or
                    // well-formed with a root that has no child element
        Undecided,  // not decided here: ask the tree-based path
    };
    Outcome outcome = Outcome::Undecided;
    ClinicRecordList records;
};

// `limits` are those of the XmlReader the tree-based path would use.
FeedScan scanFeed(std::string_view document, const XmlLimits& limits);

}  // namespace vl::rss
