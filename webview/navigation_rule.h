#pragma once
// Where a page in the browser view may go. The page itself (the top level) goes only to web
// pages, http and https, or the empty page the view rests on ("about:blank"): a data: or blob:
// address at the top level is a page made up by the page before it, which could pass itself off
// as any site, so it is refused. Frames inside a page may still use about:, data: and blob:
// (pages build their own pieces with them). Anything else, a file on this machine or an
// address handed to another program ("tel:", "mailto:"), is refused everywhere. Header-only,
// without WebKit, so the rule is tested on its own.

#include <cctype>
#include <string>
#include <string_view>

namespace vl::webview {

inline bool navigationAllowed(std::string_view uri, bool topLevel) {
    const auto colon = uri.find(':');
    if (colon == std::string_view::npos) return false;
    std::string scheme(uri.substr(0, colon));
    for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (scheme == "http" || scheme == "https") return true;
    if (topLevel) return uri == "about:blank";
    return scheme == "about" || scheme == "blob" || scheme == "data";
}

}  // namespace vl::webview
