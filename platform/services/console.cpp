/*
 * Escapes and shortens text for log lines, and writes such lines to standard error.
 */
#include "platform/services/console.h"

#include <cstdio>

namespace vl {

std::string printableForLog(std::string_view text, std::size_t maxBytes) {
    std::string out;
    // The limit counts input bytes, before escaping: 200 line feeds pass uncut and become 800
    // characters of \x0A.
    const bool cut = text.size() > maxBytes;
    if (cut) text = text.substr(0, maxBytes);
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            out.push_back(static_cast<char>(c));
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            out += buf;
        }
    }
    if (cut) out += "...";
    return out;
}

void StderrConsole::log(std::string_view line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace vl
