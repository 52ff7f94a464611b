#include "clinics/feed_scanner.h"

#include "clinics/feed_reader.h"

#include <array>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vl::rss {

namespace {

// Character classes of the markup this path decides. Names are ASCII only: a name with any
// other byte leaves the document undecided. White space is what the XML reader drops and
// what separates names and attributes: blank, tab, carriage return, line feed.
enum : std::uint8_t { kSpace = 1, kNameStart = 2, kNameChar = 4 };

constexpr std::array<std::uint8_t, 256> makeClasses() {
    std::array<std::uint8_t, 256> t{};
    for (const unsigned char c : {' ', '\t', '\r', '\n'}) t[c] = kSpace;
    for (unsigned c = 0; c < 256; ++c) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (letter || c == '_' || c == ':') t[c] = kNameStart | kNameChar;
        if ((c >= '0' && c <= '9') || c == '-' || c == '.') t[c] = kNameChar;
    }
    return t;
}
constexpr std::array<std::uint8_t, 256> kClasses = makeClasses();

bool isSpace(char c) { return (kClasses[static_cast<unsigned char>(c)] & kSpace) != 0; }
bool isNameStart(char c) { return (kClasses[static_cast<unsigned char>(c)] & kNameStart) != 0; }
bool isNameChar(char c) { return (kClasses[static_cast<unsigned char>(c)] & kNameChar) != 0; }

bool allSpace(const char* from, const char* to) {
    for (; from != to; ++from) {
        if (!isSpace(*from)) return false;
    }
    return true;
}

// The first '<' at or after `from` (or `end`), noting whether an '&' comes before it, so that
// text without references is not searched again by the decoding. Sixteen bytes at a time.
const char* findTextEnd(const char* from, const char* end, bool& hasAmpersand) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    while (end - from >= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        const auto lts = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lt)));
        const auto amps = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, amp)));
        if (lts != 0) {
            const unsigned first = static_cast<unsigned>(__builtin_ctz(lts));
            if ((amps & ((1u << first) - 1)) != 0) hasAmpersand = true;
            return from + first;
        }
        if (amps != 0) hasAmpersand = true;
        from += 16;
    }
#endif
    for (; from < end; ++from) {
        if (*from == '<') return from;
        if (*from == '&') hasAmpersand = true;
    }
    return end;
}

// `name` is the literal `text` (compared with a length known when compiling: no call).
template <std::size_t N>
bool is(std::string_view name, const char (&text)[N]) {
    return name.size() == N - 1 && std::memcmp(name.data(), text, N - 1) == 0;
}

// What an open element is to the feed.
enum class Role : std::uint8_t { Other, Root, Channel, Item, Field, Thumbnail };

// The item children the feed reads, by name as written; the length picks the candidates.
enum class ItemChild : std::uint8_t { Other, Field, Thumbnail };
ItemChild itemChildOf(std::string_view name, ClinicField& field) {
    const auto found = [&field](ClinicField f) {
        field = f;
        return ItemChild::Field;
    };
    switch (name.size()) {
        case 4:
            if (is(name, "link")) return found(ClinicField::link);
            if (is(name, "guid")) return found(ClinicField::guid);
            break;
        case 5:
            if (is(name, "title")) return found(ClinicField::title);
            break;
        case 7:
            if (is(name, "pubDate")) return found(ClinicField::pubDate);
            break;
        case 8:
            if (is(name, "comments")) return found(ClinicField::comments);
            break;
        case 9:
            if (is(name, "enclosure")) return found(ClinicField::enclosure);
            if (is(name, "googlemap")) return found(ClinicField::googlemap);
            break;
        case 10:
            if (is(name, "dc:creator")) return found(ClinicField::dc_creator);
            break;
        case 11:
            if (is(name, "description")) return found(ClinicField::description);
            break;
        case 12:
            if (is(name, "descriptionB")) return found(ClinicField::descriptionB);
            break;
        case 15:
            if (is(name, "content:encoded")) return found(ClinicField::content_encoded);
            if (is(name, "media:thumbnail")) return ItemChild::Thumbnail;
            break;
        default: break;
    }
    return ItemChild::Other;
}

struct OpenElement {
    std::string_view name;
    Role role = Role::Other;
    ClinicField field = ClinicField::title;  // Role::Field: which one
    bool hasText = false;                    // Role::Field: a run of its own text was read
    std::uint32_t from = 0;                  // Role::Field: where its text starts
};

// One pass from the first byte to the last; every member function returns false for a
// document it leaves undecided, and then the scan stops.
class Scanner {
public:
    Scanner(std::string_view document, const XmlLimits& limits)
        : m_p(document.data()),
          m_end(document.data() + document.size()),
          m_limits(limits),
          m_builder(document.size(), document.size() / 1024 + 1) {
        m_stack.reserve(16);
    }

    FeedScan run();

private:
    char peek(const char* at) const { return at < m_end ? *at : '\0'; }
    const char* find(const char* from, std::string_view what) const {
        const std::string_view rest(from, static_cast<std::size_t>(m_end - from));
        const std::size_t at = rest.find(what);
        return at == std::string_view::npos ? nullptr : from + at;
    }
    const char* skipSpace(const char* at) const {
        while (at < m_end && isSpace(*at)) ++at;
        return at;
    }

    bool text();
    bool startTag();
    bool attributes(const char* at, Role role, bool& empty);
    bool endTag();
    bool markupDeclaration();
    bool processingInstruction();

    bool countNode() { return ++m_nodes <= m_limits.maxNodes; }
    Role roleOf(std::string_view name, ClinicField& field);
    void open(std::string_view name, Role role, ClinicField field);
    void close();

    // Appends [from, to) to the list's text, decoded when it may hold a reference.
    ClinicTextSpan append(const char* from, const char* to, bool decode) {
        std::string& text = m_builder.text();
        const std::size_t at = text.size();
        const std::size_t n = static_cast<std::size_t>(to - from);
        if (!decode || !appendDecodedXmlText({from, n}, text)) {
            text.append(from, n);
            if (decode) text.resize(at + decodeXmlTextInPlace(text.data() + at, n));
        }
        return {static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(text.size() - at)};
    }

    const char* m_p;
    const char* const m_end;
    const XmlLimits& m_limits;
    ClinicRecordListBuilder m_builder;
    std::vector<OpenElement> m_stack;
    std::size_t m_nodes = 0;
    bool m_rootSeen = false;
    bool m_channelSeen = false;
};

FeedScan Scanner::run() {
    // The reader parses documents with a byte order mark as if it were not there.
    if (m_end - m_p > 3 && std::memcmp(m_p, "\xEF\xBB\xBF", 3) == 0) m_p += 3;
    while (m_p < m_end) {
        bool ok;
        if (*m_p != '<') {
            ok = text();
        } else {
            const char next = peek(m_p + 1);
            if (isNameStart(next))
                ok = startTag();
            else if (next == '/')
                ok = endTag();
            else if (next == '!')
                ok = markupDeclaration();
            else if (next == '?')
                ok = processingInstruction();
            else
                ok = false;
        }
        if (!ok) return {};
    }
    if (!m_stack.empty() || !m_rootSeen) return {};
    if (!m_channelSeen) return {FeedScan::Outcome::NoList, {}};
    return {FeedScan::Outcome::Records, m_builder.finish()};
}

// Character data up to the next '<'. Runs of white space only are dropped; the others belong
// to the innermost open element, and only a field's are kept. Text beside the root is left
// to the tree-based path (which refuses it, but for a quirk at the document's very end).
bool Scanner::text() {
    const char* const from = m_p;
    bool hasAmpersand = false;
    const char* const to = findTextEnd(from, m_end, hasAmpersand);
    m_p = to;
    if (m_stack.empty()) return allSpace(from, to);
    OpenElement& top = m_stack.back();
    if (top.role == Role::Field && !allSpace(from, to)) {
        append(from, to, hasAmpersand);
        top.hasText = true;
    }
    return true;
}

Role Scanner::roleOf(std::string_view name, ClinicField& field) {
    if (m_stack.empty()) return Role::Root;
    switch (m_stack.back().role) {
        case Role::Root:
            // The root's first child element is the channel, whatever its name.
            if (m_channelSeen) return Role::Other;
            m_channelSeen = true;
            return Role::Channel;
        case Role::Channel: return is(name, "item") ? Role::Item : Role::Other;
        case Role::Item:
            switch (itemChildOf(name, field)) {
                case ItemChild::Field: return Role::Field;
                case ItemChild::Thumbnail: return Role::Thumbnail;
                case ItemChild::Other: return Role::Other;
            }
            return Role::Other;
        default: return Role::Other;
    }
}

void Scanner::open(std::string_view name, Role role, ClinicField field) {
    if (role == Role::Item) m_builder.beginRecord();
    m_stack.push_back({name, role, field, false, m_builder.mark()});
}

void Scanner::close() {
    const OpenElement& e = m_stack.back();
    // A field given twice takes its last occurrence, also when that one has no text.
    if (e.role == Role::Field) {
        if (e.hasText)
            m_builder.setField(e.field, e.from);
        else
            m_builder.clearField(e.field);
    }
    m_stack.pop_back();
}

bool Scanner::startTag() {
    const char* const nameStart = m_p + 1;
    const char* at = nameStart + 1;
    while (at < m_end && isNameChar(*at)) ++at;
    const std::string_view name(nameStart, static_cast<std::size_t>(at - nameStart));

    if (m_stack.empty()) {
        if (m_rootSeen) return false;  // a second root
        m_rootSeen = true;
    }
    if (!countNode() || m_stack.size() + 1 > m_limits.maxDepth) return false;
    ClinicField field = ClinicField::title;
    const Role role = roleOf(name, field);

    bool empty = false;
    const char c = peek(at);
    if (role == Role::Thumbnail) m_builder.beginThumbnail();
    if (c == '>') {
        m_p = at + 1;
    } else if (c == '/') {
        if (peek(at + 1) != '>') return false;
        m_p = at + 2;
        empty = true;
    } else if (isSpace(c)) {
        if (!attributes(at, role, empty)) return false;
    } else {
        return false;
    }
    if (role == Role::Thumbnail) m_builder.endThumbnail();

    open(name, role, field);
    if (empty) close();
    return true;
}

// The attributes after a start tag's name, up to and including its '>' or "/>". Between
// attributes white space is optional, except that a name may not follow a closing quote
// directly; around '=' it may stand as well. Only a thumbnail's attributes are kept.
bool Scanner::attributes(const char* at, Role role, bool& empty) {
    while (true) {
        at = skipSpace(at);
        const char c = peek(at);
        if (isNameStart(c)) {
            const char* const nameStart = at++;
            while (at < m_end && isNameChar(*at)) ++at;
            const char* const nameEnd = at;
            at = skipSpace(at);
            if (peek(at) != '=') return false;
            at = skipSpace(at + 1);
            const char quote = peek(at);
            if (quote != '"' && quote != '\'') return false;
            const char* const valueStart = at + 1;
            const auto* valueEnd =
                static_cast<const char*>(std::memchr(valueStart, quote, static_cast<std::size_t>(m_end - valueStart)));
            if (!valueEnd) return false;
            at = valueEnd + 1;
            if (isNameStart(peek(at)) || !countNode()) return false;
            if (role == Role::Thumbnail) {
                const ClinicTextSpan name = append(nameStart, nameEnd, false);
                m_builder.addThumbnailAttribute(name, append(valueStart, valueEnd, true));
            }
        } else if (c == '/') {
            if (peek(at + 1) != '>') return false;
            m_p = at + 2;
            empty = true;
            return true;
        } else if (c == '>') {
            m_p = at + 1;
            return true;
        } else {
            return false;
        }
    }
}

// "</" name, optional white space, ">": the name must be the innermost open element's.
bool Scanner::endTag() {
    if (m_stack.empty()) return false;
    const std::string_view name = m_stack.back().name;
    const char* at = m_p + 2;
    if (static_cast<std::size_t>(m_end - at) < name.size()) return false;
    // Names are short: a loop beats a call.
    for (const char c : name) {
        if (*at++ != c) return false;
    }
    if (isNameChar(peek(at))) return false;
    at = skipSpace(at);
    if (peek(at) != '>') return false;
    m_p = at + 1;
    close();
    return true;
}

// "<!": a comment, skipped wherever it stands, or a CDATA section, whose content is a field's
// text as it stands (even when empty or only blanks). Anything else (a DOCTYPE) is left to
// the tree-based path, as is CDATA beside the root.
bool Scanner::markupDeclaration() {
    static constexpr std::string_view kComment = "<!--";
    static constexpr std::string_view kCdata = "<![CDATA[";
    const std::string_view rest(m_p, static_cast<std::size_t>(m_end - m_p));
    if (rest.starts_with(kComment)) {
        const char* const close = find(m_p + kComment.size(), "-->");
        if (!close) return false;
        m_p = close + 3;
        return true;
    }
    if (rest.starts_with(kCdata)) {
        if (m_stack.empty()) return false;
        const char* const content = m_p + kCdata.size();
        const char* const close = find(content, "]]>");
        if (!close) return false;
        OpenElement& top = m_stack.back();
        if (top.role == Role::Field) {
            append(content, close, false);
            top.hasText = true;
        }
        m_p = close + 3;
        return true;
    }
    return false;
}

// "<?" target ... "?>", the XML declaration among them: skipped wherever it stands.
bool Scanner::processingInstruction() {
    if (!isNameStart(peek(m_p + 2))) return false;
    const char* const close = find(m_p + 3, "?>");
    if (!close) return false;
    m_p = close + 2;
    return true;
}

}  // namespace

FeedScan scanFeed(std::string_view document, const XmlLimits& limits) {
    // The tree-based path reads nothing over the size limit.
    if (document.size() > limits.maxDocumentBytes) return {FeedScan::Outcome::NoList, {}};
    if (document.size() >= kMaxDocumentBytes) return {FeedScan::Outcome::NoList, {}};
    // A NUL byte ends what the parser underneath the tree-based path reads, with results of
    // its own.
    if (std::memchr(document.data(), '\0', document.size()) != nullptr) return {};
    return Scanner(document, limits).run();
}

}  // namespace vl::rss
