#include "platform/services/xml_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

namespace vl {

namespace {

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// Appends the byte of a reference's value when it is one valid byte (1 to 255); any other
// value is dropped (see decodeXmlText in the header for why).
void appendByteReference(std::string& out, unsigned long value, bool overflowed) {
    if (!overflowed && value >= 1 && value <= 0xFF) out.push_back(static_cast<char>(value));
}

// Copies `in`, replacing every `prefix` digits ";" by what `emit(out, digits, value,
// overflowed)` appends for it. A prefix without digits, or digits without their ';', is
// copied as it stands. Values stop growing above `cap` (and are then marked overflowed), so
// a long run of digits never wraps. Text between ampersands is copied whole: only an
// ampersand can start a reference.
template <class IsDigit, class DigitValue, class Emit>
std::string replaceNumericReferences(std::string_view in, std::string_view prefix, IsDigit isDigit,
                                     DigitValue digitValue, unsigned base, unsigned long cap, Emit emit) {
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t amp = in.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, amp - i));
        i = amp;
        if (in.compare(i, prefix.size(), prefix) == 0) {
            const std::size_t first = i + prefix.size();
            std::size_t j = first;
            unsigned long value = 0;
            bool overflowed = false;
            while (j < in.size() && isDigit(in[j])) {
                if (value > cap)
                    overflowed = true;
                else
                    value = value * base + digitValue(in[j]);
                ++j;
            }
            if (j > first && j < in.size() && in[j] == ';') {
                emit(out, in.substr(first, j - first), value, overflowed);
                i = j + 1;
                continue;
            }
        }
        out.push_back(in[i]);
        ++i;
    }
    return out;
}

// Step 1: "&#x" hex digits ";". Anything above 0xFF is out of reach anyway.
std::string decodeHexReferences(std::string_view in) {
    return replaceNumericReferences(in, "&#x", isHexDigit, hexValue, 16, 0xFFFF,
                                    [](std::string& out, std::string_view, unsigned long value, bool overflowed) {
                                        appendByteReference(out, value, overflowed);
                                    });
}

// Step 2: "&#" decimal digits ";", looked up by the digits as written.
std::optional<std::string_view> listedDecimalReference(std::string_view digits) {
    struct Entry {
        std::string_view digits;
        std::string_view text;
    };
    static constexpr Entry kTable[] = {
        {"8216", "'"},  {"8217", "'"},  {"8218", "'"},     {"8211", "-"},  {"8212", "--"},
        {"8230", "..."}, {"8220", "\""}, {"8221", "\""},   {"8222", "\""}, {"8482", "(tm)"},
        {"8226", "."},
    };
    for (const auto& e : kTable) {
        if (e.digits == digits) return e.text;
    }
    return std::nullopt;
}

std::string decodeDecimalReferences(std::string_view in) {
    return replaceNumericReferences(
        in, "&#", isDecimalDigit, [](char c) { return static_cast<unsigned>(c - '0'); }, 10, 99999,
        [](std::string& out, std::string_view digits, unsigned long value, bool overflowed) {
            if (auto listed = listedDecimalReference(digits))
                out.append(*listed);
            else
                // 1000 and more: removed by the table's rule; below 256: the byte; the gap
                // from 256 to 999 has no byte and is removed as well.
                appendByteReference(out, value, overflowed);
        });
}

// Steps 3 to 7 in one pass. Doing them together gives what five passes in a row would: each
// entity starts with the only '&' it contains and ends with its ';', so two matches never
// overlap and one entity never matches as another; and steps 3 to 6 produce no '&', so no
// step makes a match for a later one (step 7 comes last and its '&' is not read again).
std::string decodeNamedEntities(std::string_view in) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&quot;", '"'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}};
    std::string out;
    out.reserve(in.size());
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t amp = in.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(in.substr(i));
            break;
        }
        out.append(in.substr(i, amp - i));
        i = amp;
        bool matched = false;
        for (const auto& [entity, byte] : kNamed) {
            if (in.compare(i, entity.size(), entity) == 0) {
                out.push_back(byte);
                i += entity.size();
                matched = true;
                break;
            }
        }
        if (!matched) {
            out.push_back('&');
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string decodeXmlText(std::string_view text) {
    // Cheap exit for the common case: without an ampersand no step changes anything.
    // A step whose pattern does not occur leaves the text as it is, so it is skipped.
    std::string s(text);
    if (s.find('&') == std::string::npos) return s;
    if (s.find("&#x") != std::string::npos) s = decodeHexReferences(s);
    if (s.find("&#") != std::string::npos) s = decodeDecimalReferences(s);
    if (s.find('&') != std::string::npos) s = decodeNamedEntities(s);
    return s;
}

std::optional<XmlElement> XmlReader::readFile(const std::filesystem::path& directory,
                                              std::string_view name) const {
    const std::filesystem::path path = directory / std::filesystem::path(std::string(name));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;

    // Read at most one byte more than the limit: that byte tells an over-long file apart.
    const std::size_t limit = limits().maxDocumentBytes;
    std::string data;
    bool failed = false;
    char buffer[64 * 1024];
    while (data.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - data.size());
        const ssize_t got = ::read(fd, buffer, want);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;
        data.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    if (failed || data.size() > limit) return std::nullopt;
    return parse(data);
}

}  // namespace vl
