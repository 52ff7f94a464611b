// Any bytes through both ways the feed reader can read a document: the one-pass reader (with
// the element tree for what it leaves undecided) and the element tree alone. They must agree
// on every document: both give no list, or both give the same records with the same texts.
// Each input is read within the app's limits and within small ones, so that documents near
// the size, depth and node limits are as common as any.

#include "clinics/feed_reader.h"
#include "clinics/feed_scanner.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>

namespace {

const char* describe(const std::optional<vl::ClinicRecordList>& list) { return list ? "a list" : "no list"; }

void compare(const vl::XmlReader& reader, std::string_view input) {
    const std::optional<vl::ClinicRecordList> fast = vl::rss::feedFromDocument(reader, input);
    const std::optional<vl::ClinicRecordList> tree = vl::rss::feedFromTree(reader, input);
    if (fast.has_value() != tree.has_value()) {
        std::fprintf(stderr, "one pass gives %s, the tree %s\n", describe(fast), describe(tree));
        std::abort();
    }
    if (!fast) return;
    if (fast->size() != tree->size()) {
        std::fprintf(stderr, "one pass gives %zu records, the tree %zu\n", fast->size(), tree->size());
        std::abort();
    }
    for (std::size_t i = 0; i < fast->size(); ++i) {
        if ((*fast)[i] != (*tree)[i]) {
            std::fprintf(stderr, "record %zu differs\n", i);
            std::abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    static const std::unique_ptr<vl::XmlReader> app = vl::makeXmlReader();
    static const std::unique_ptr<vl::XmlReader> small =
        vl::makeXmlReader(vl::XmlLimits{.maxDocumentBytes = 1500, .maxDepth = 5, .maxNodes = 40});
    compare(*app, input);
    compare(*small, input);
    return 0;
}
