// The element tree of xml_reader.h and its text decoding (decodeXmlText): what the tree rules
// say an element's value and attributes are, whatever parser fills the tree. The parser that
// fills it is pugixml_xml_reader.cpp.

#include "platform/services/xml_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl {

namespace {

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

unsigned hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    return static_cast<unsigned>(c - 'A' + 10);
}

// Every step below rewrites its text in place: what a reference is replaced by is never
// longer than the reference itself ("&#x41;" gives one byte, the longest listed replacement
// "(tm)" stands for seven bytes "&#8482;", a named entity of four or more bytes gives one),
// so the write position never passes the read position and the text is decoded with no
// allocation beyond the one copy decodeXmlText returns.
class InPlaceWriter {
public:
    InPlaceWriter(char* data, std::size_t& size) : m_data(data), m_size(size) {}
    // Moves [from, from + n) of the text to the write position.
    void copy(std::size_t from, std::size_t n) {
        if (from != m_at && n != 0) std::memmove(m_data + m_at, m_data + from, n);
        m_at += n;
    }
    void put(char c) { m_data[m_at++] = c; }
    void put(std::string_view text) {
        if (text.empty()) return;  // a reference that gives nothing (no pointer to copy from)
        std::memcpy(m_data + m_at, text.data(), text.size());
        m_at += text.size();
    }
    void finish() { m_size = m_at; }

private:
    char* m_data;
    std::size_t& m_size;
    std::size_t m_at = 0;
};

// The next '&' at or after `from`, npos when there is none. The steps below look for it again
// and again in short texts, where a call to memchr costs more than the search: sixteen bytes
// at a time inline, the last few one by one.
std::size_t nextAmpersand(std::string_view in, std::size_t from) {
    std::size_t i = from;
#if defined(__SSE2__)
    const __m128i amp = _mm_set1_epi8('&');
    for (; in.size() - i >= 16; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in.data() + i));
        const auto hits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amp)));
        if (hits != 0) return i + static_cast<unsigned>(__builtin_ctz(hits));
    }
#endif
    for (; i < in.size(); ++i) {
        if (in[i] == '&') return i;
    }
    return std::string_view::npos;
}

// Whether `in` holds `text` at `at`. The texts compared are a few bytes: a loop, no call.
bool holdsAt(std::string_view in, std::size_t at, std::string_view text) {
    if (in.size() - at < text.size()) return false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        if (in[at + k] != text[k]) return false;
    }
    return true;
}

// Whether `in` holds `text` (which starts with '&') anywhere.
bool holdsReferenceStart(std::string_view in, std::string_view text) {
    for (std::size_t at = nextAmpersand(in, 0); at != std::string_view::npos; at = nextAmpersand(in, at + 1)) {
        if (holdsAt(in, at, text)) return true;
    }
    return false;
}

// What a reference's value becomes: values below 128 the one byte of that value, higher ones
// the UTF-8 encoding of that character (the feeds' texts are UTF-8, so "&#233;" must read as
// "\xC3\xA9", not as a lone byte the font cannot draw). A value that is no character gives
// nothing (see decodeXmlText in the header for why): 0, a UTF-16 surrogate, anything above
// U+10FFFF. `bytes` holds the result; it is never longer than the shortest reference to that
// value ("&#128;" is six bytes for two, "&#x10000;" nine for four), so decoding stays in place.
std::string_view characterReplacement(unsigned long value, bool overflowed, char (&bytes)[4]) {
    if (overflowed || value < 1 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {};
    const auto byte = [](unsigned long v) { return static_cast<char>(static_cast<unsigned char>(v)); };
    if (value < 0x80) {
        bytes[0] = byte(value);
        return {bytes, 1};
    }
    if (value < 0x800) {
        bytes[0] = byte(0xC0 | (value >> 6));
        bytes[1] = byte(0x80 | (value & 0x3F));
        return {bytes, 2};
    }
    if (value < 0x10000) {
        bytes[0] = byte(0xE0 | (value >> 12));
        bytes[1] = byte(0x80 | ((value >> 6) & 0x3F));
        bytes[2] = byte(0x80 | (value & 0x3F));
        return {bytes, 3};
    }
    bytes[0] = byte(0xF0 | (value >> 18));
    bytes[1] = byte(0x80 | ((value >> 12) & 0x3F));
    bytes[2] = byte(0x80 | ((value >> 6) & 0x3F));
    bytes[3] = byte(0x80 | (value & 0x3F));
    return {bytes, 4};
}

// A numeric reference: `prefix` digits ";".
struct NumericReference {
    std::string_view digits;
    unsigned long value = 0;
    bool overflowed = false;  // the digits went on past `cap`
    std::size_t end = 0;      // just after its ';'
};

// Whether `in` holds a numeric reference at `at`; a prefix without digits, or digits without
// their ';', is none. Values stop growing above `cap` (and are then marked overflowed), so a
// long run of digits never wraps.
template <class IsDigit, class DigitValue>
bool numericReferenceAt(std::string_view in, std::size_t at, std::string_view prefix, IsDigit isDigit,
                        DigitValue digitValue, unsigned base, unsigned long cap, NumericReference* ref) {
    if (!holdsAt(in, at, prefix)) return false;
    const std::size_t first = at + prefix.size();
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
    if (j == first || j >= in.size() || in[j] != ';') return false;
    *ref = {in.substr(first, j - first), value, overflowed, j + 1};
    return true;
}

// Step 1's references: "&#x" hex digits ";". Anything above U+10FFFF is no character anyway.
bool hexReferenceAt(std::string_view in, std::size_t at, NumericReference* ref) {
    return numericReferenceAt(in, at, "&#x", isHexDigit, hexValue, 16, 0x10FFFF, ref);
}

// Step 2's references: "&#" decimal digits ";".
bool decimalReferenceAt(std::string_view in, std::size_t at, NumericReference* ref) {
    return numericReferenceAt(
        in, at, "&#", isDecimalDigit, [](char c) { return static_cast<unsigned>(c - '0'); }, 10, 99999, ref);
}

// Step 2 looks its references up by the digits as written. Every listed entry is four digits
// without a leading zero, so four digits of one of those values are that entry exactly as
// written, and any other spelling ("08217") is not.
std::optional<std::string_view> listedDecimalReference(std::string_view digits, unsigned long value) {
    if (digits.size() != 4) return std::nullopt;
    switch (value) {
        case 8216:
        case 8217:
        case 8218: return "'";
        case 8211: return "-";
        case 8212: return "--";
        case 8230: return "...";
        case 8220:
        case 8221:
        case 8222: return "\"";
        case 8482: return "(tm)";
        case 8226: return ".";
        default: return std::nullopt;
    }
}

// What step 2 puts for a reference: the listed text; else, for 1000 and more, nothing (the
// table's rule); below 1000 its character.
std::string_view decimalReplacement(const NumericReference& ref, char (&bytes)[4]) {
    if (auto listed = listedDecimalReference(ref.digits, ref.value)) return *listed;
    if (ref.overflowed || ref.value >= 1000) return {};
    return characterReplacement(ref.value, false, bytes);
}

// Rewrites `s`, replacing every reference `at` finds by what `replacement` gives for it. Text
// between ampersands is moved whole: only an ampersand can start a reference.
template <class At, class Replacement>
void replaceNumericReferences(char* data, std::size_t& size, At at, Replacement replacement) {
    InPlaceWriter out(data, size);
    // `in` views the same bytes the writer rewrites; every read is at or after the write
    // position (see above), so nothing is read after it has been overwritten.
    const std::string_view in(data, size);
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t amp = nextAmpersand(in, i);
        if (amp == std::string_view::npos) {
            out.copy(i, in.size() - i);
            break;
        }
        out.copy(i, amp - i);
        i = amp;
        NumericReference ref;
        if (at(in, i, &ref)) {
            char bytes[4];
            out.put(replacement(ref, bytes));
            i = ref.end;
            continue;
        }
        out.copy(i, 1);
        ++i;
    }
    out.finish();
}

void decodeHexReferences(char* data, std::size_t& size) {
    replaceNumericReferences(data, size, hexReferenceAt, [](const NumericReference& ref, char(&bytes)[4]) {
        return characterReplacement(ref.value, ref.overflowed, bytes);
    });
}

void decodeDecimalReferences(char* data, std::size_t& size) {
    replaceNumericReferences(data, size, decimalReferenceAt, decimalReplacement);
}

// Steps 3 to 7: the length of the named entity at `at` (0 for none), its character in `c`.
std::size_t namedEntityAt(std::string_view in, std::size_t at, char* c) {
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&quot;", '"'}, {"&apos;", '\''}, {"&gt;", '>'}, {"&lt;", '<'}, {"&amp;", '&'}};
    if (in.size() - at < 2) return 0;
    for (const auto& [entity, byte] : kNamed) {
        if (in[at + 1] == entity[1] && holdsAt(in, at, entity)) {
            *c = byte;
            return entity.size();
        }
    }
    return 0;
}

// Steps 3 to 7 in one pass. Doing them together gives what five passes in a row would: each
// entity starts with the only '&' it contains and ends with its ';', so two matches never
// overlap and one entity never matches as another; and steps 3 to 6 produce no '&', so no
// step makes a match for a later one (step 7 comes last and its '&' is not read again).
void decodeNamedEntities(char* data, std::size_t& size) {
    InPlaceWriter out(data, size);
    const std::string_view in(data, size);
    std::size_t i = 0;
    while (i < in.size()) {
        const std::size_t amp = nextAmpersand(in, i);
        if (amp == std::string_view::npos) {
            out.copy(i, in.size() - i);
            break;
        }
        out.copy(i, amp - i);
        i = amp;
        char c = 0;
        if (const std::size_t n = namedEntityAt(in, i, &c)) {
            out.put(c);
            i += n;
        } else {
            out.copy(i, 1);
            ++i;
        }
    }
    out.finish();
}

}  // namespace

std::size_t decodeXmlTextInPlace(char* text, std::size_t size) {
    // Cheap exit for the common case: without an ampersand no step changes anything.
    // A step whose pattern does not occur leaves the text as it is, so it is skipped.
    // No step changes the bytes before the first ampersand, so every step starts there.
    const std::size_t amp = nextAmpersand(std::string_view(text, size), 0);
    if (amp == std::string_view::npos) return size;
    char* const tail = text + amp;
    std::size_t n = size - amp;
    if (holdsReferenceStart(std::string_view(tail, n), "&#x")) decodeHexReferences(tail, n);
    if (holdsReferenceStart(std::string_view(tail, n), "&#")) decodeDecimalReferences(tail, n);
    if (nextAmpersand(std::string_view(tail, n), 0) != std::string_view::npos) decodeNamedEntities(tail, n);
    return amp + n;
}

std::string decodeXmlText(std::string_view text) {
    std::string s(text);
    s.resize(decodeXmlTextInPlace(s.data(), s.size()));
    return s;
}

std::string XmlAttribute::value() const { return decodeXmlText(rawValue); }

std::optional<std::string> XmlElement::attribute(std::string_view name) const {
    const std::span<const XmlAttribute> all = attributes();
    for (std::size_t i = all.size(); i-- > 0;) {
        if (all[i].name == name) return all[i].value();
    }
    return std::nullopt;
}

std::map<std::string, std::string> XmlElement::attributeMap() const {
    std::map<std::string, std::string> out;
    for (const XmlAttribute& a : attributes()) out.insert_or_assign(std::string(a.name), a.value());
    return out;
}

std::optional<std::string> XmlElement::value() const {
    if (m_textCount == 0) return std::nullopt;
    const auto runText = [](const XmlTextRun& run) {
        return run.cdata ? std::string(run.text) : decodeXmlText(run.text);
    };
    if (m_textCount == 1) return runText(textRuns().front());
    std::string out;
    for (const XmlTextRun& run : textRuns()) out += runText(run);
    return out;
}

std::optional<std::string> readDocumentFile(const std::filesystem::path& directory, std::string_view name,
                                            std::size_t maxBytes) {
    const std::filesystem::path path = directory / std::filesystem::path(std::string(name));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;

    // Read at most one byte more than the limit: that byte tells an over-long file apart.
    std::string data;
    bool failed = false;
    char buffer[64 * 1024];
    while (data.size() <= maxBytes) {
        const std::size_t want = std::min(sizeof buffer, maxBytes + 1 - data.size());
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
    if (failed || data.size() > maxBytes) return std::nullopt;
    return data;
}

std::optional<XmlDocument> XmlReader::readFile(const std::filesystem::path& directory, std::string_view name) const {
    const std::optional<std::string> data = readDocumentFile(directory, name, limits().maxDocumentBytes);
    if (!data) return std::nullopt;
    return parse(*data);
}

}  // namespace vl
