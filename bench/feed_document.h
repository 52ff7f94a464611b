#pragma once
// Clinic feeds made in memory for the feed reader benchmarks: the RSS 2.0 shape the maker's
// server publishes (the channel's own title, link and description, then one item per clinic
// with every element the reader knows), about 1 KB per clinic. Values carry the character
// references real feeds use (an apostrophe as &#8217;, "&amp;" in names, a CDATA section),
// so the text decoding does its real share of the work.

#include <cstddef>
#include <string>

namespace vl::bench {

std::string makeClinicFeed(std::size_t clinics);

}  // namespace vl::bench
