// Any bytes as a downloaded clinic feed: the feed reader must give a record list or none,
// never crash, whatever the document.

#include "clinics/feed_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (const auto records = vl::rss::feedFromDocument(input)) {
        // Every record came from an item: there cannot be more records than "<item" in the input.
        std::size_t items = 0;
        for (std::size_t at = input.find("<item"); at != std::string_view::npos; at = input.find("<item", at + 1)) {
            ++items;
        }
        if (records->size() > items) std::abort();
    }
    return 0;
}
