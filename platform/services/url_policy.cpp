/*
 * Decides whether an address may be opened for a given action, and escapes typed addresses
 * beforehand. checkUrl tests length and bytes first, then finds the scheme, then hands over to the
 * check that fits the action; the first failure gives the reason. encodeUrlForOpening decides
 * nothing, so its result still has to go through checkUrl. The functions keep no state between
 * calls.
 */
#include "platform/services/url_policy.h"

namespace vl {

namespace {

// Folds ASCII letters only, so comparisons do not depend on the locale.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (lower(c) >= 'a' && lower(c) <= 'f'); }

bool equalsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// RFC 3986 scheme: a letter, then letters, digits, '+', '-', '.'; ended by ':'.
std::string_view schemeOf(std::string_view url) {
    if (url.empty() || !isAlpha(url[0])) return {};
    for (std::size_t i = 1; i < url.size(); ++i) {
        const char c = url[i];
        if (c == ':') return url.substr(0, i);
        if (!isAlpha(c) && !isDigit(c) && c != '+' && c != '-' && c != '.') return {};
    }
    return {};
}

// Characters of RFC 3986 that a URL may carry as they are ('%' is checked on its own).
bool isUrlCharacter(char c) {
    if (isAlpha(c) || isDigit(c)) return true;
    switch (c) {
        case '-':
        case '.':
        case '_':
        case '~':  // unreserved
        case ':':
        case '/':
        case '?':
        case '#':
        case '[':
        case ']':
        case '@':  // gen-delims
        case '!':
        case '$':
        case '&':
        case '\'':
        case '(':
        case ')':
        case '*':  // sub-delims
        case '+':
        case ',':
        case ';':
        case '=': return true;
        default: return false;
    }
}

// The verdict only views the reason, so pass text that outlives it, such as a string literal.
UrlVerdict refuse(std::string_view reason) { return {false, reason}; }

UrlVerdict checkUrlCharacters(std::string_view url) {
    for (std::size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '%') {
            // Both digits must lie inside the address: "%4" at its end is refused before anything
            // past the end is read.
            if (i + 2 >= url.size() || !isHex(url[i + 1]) || !isHex(url[i + 2])) {
                return refuse("broken percent escape");
            }
            i += 2;
        } else if (!isUrlCharacter(c)) {
            return refuse("character not allowed in an address");
        }
    }
    return {true, {}};
}

// `scheme` must be the front part of `url` that schemeOf returned; the offset below counts on it
// and skips one more byte for the ':'.
UrlVerdict checkWebAddress(std::string_view url, std::string_view scheme) {
    if (auto v = checkUrlCharacters(url); !v.allowed) return v;
    std::string_view rest = url.substr(scheme.size() + 1);
    if (rest.substr(0, 2) != "//") return refuse("no host");
    rest.remove_prefix(2);
    // The authority ends at the first '/', '?' or '#', or with the address. An '@' after that
    // point belongs to the path or query and is not taken for credentials.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.empty()) return refuse("no host");
    if (authority.find('@') != std::string_view::npos) return refuse("credentials in the address");
    // A bracketed host contains colons itself, so it is cut after its ']': "[::1]:80" gives
    // "[::1]". Without a ']', npos + 1 wraps to 0 and the host comes out empty, which is refused
    // below, as is ":80".
    const std::string_view host =
        authority.substr(0, authority[0] == '[' ? authority.find(']') + 1 : authority.find(':'));
    if (host.empty()) return refuse("no host");
    return {true, {}};
}

// Uses its own character list rather than checkUrlCharacters: blanks pass here, while '%' does
// not, so a number cannot contain escapes.
UrlVerdict checkTelephone(std::string_view url, std::string_view scheme) {
    const std::string_view number = url.substr(scheme.size() + 1);
    bool digit = false;
    for (const char c : number) {
        if (isDigit(c)) {
            digit = true;
            continue;
        }
        if (isAlpha(c)) continue;
        switch (c) {
            case ' ':
            case '+':
            case '-':
            case '.':
            case '(':
            case ')':
            case '/':
            case ';':
            case '=':
            case ',':
            case '*':
            case '#': continue;
            default: return refuse("character not allowed in a telephone number");
        }
    }
    // Punctuation and letters alone are not enough: "tel:+-" is refused.
    if (!digit) return refuse("no telephone number");
    return {true, {}};
}

// The length of the well-formed UTF-8 character (2 to 4 bytes, no overlong form, no
// surrogate, at most U+10FFFF) that starts at `i`, or 0.
std::size_t utf8CharacterLength(std::string_view s, std::size_t i) {
    const auto at = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = at(i);
    std::size_t n = 0;
    // The bounds for the second byte, narrowed below for certain lead bytes. For example, ED A0 80
    // would be the surrogate U+D800 and fails because A0 is above 9F.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out as lead bytes, since they could only start overlong forms.
    if (b >= 0xC2 && b <= 0xDF) {
        n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3;
        if (b == 0xE0) lo = 0xA0;
        if (b == 0xED) hi = 0x9F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4;
        if (b == 0xF0) lo = 0x90;
        if (b == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    // A character cut off by the end of the text counts as malformed, which also keeps the reads
    // below in range.
    if (i + n > s.size()) return 0;
    if (at(i + 1) < lo || at(i + 1) > hi) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (at(i + k) < 0x80 || at(i + k) > 0xBF) return 0;
    return n;
}

void appendEscaped(std::string& out, unsigned char b) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    out.push_back('%');
    out.push_back(kHex[b >> 4]);
    out.push_back(kHex[b & 0xF]);
}

}  // namespace

// A '%' is copied as it is, so existing escapes are not escaped again. Each escaped byte grows to
// three, so the length limit has to be tested on the result: 1000 blanks become 3000 bytes, over
// kMaxUrlBytes.
std::string encodeUrlForOpening(std::string_view url) {
    std::string out;
    out.reserve(url.size());
    for (std::size_t i = 0; i < url.size();) {
        const auto b = static_cast<unsigned char>(url[i]);
        if (b == ' ' || b == '"' || b == '|') {
            appendEscaped(out, b);
            ++i;
        } else if (b >= 0x80) {
            const std::size_t n = utf8CharacterLength(url, i);
            if (n == 0) {  // left as it is, for the check to refuse
                out.push_back(url[i]);
                ++i;
                continue;
            }
            // Each byte gets its own escape: C3 A9 becomes "%C3%A9".
            for (std::size_t k = 0; k < n; ++k) appendEscaped(out, static_cast<unsigned char>(url[i + k]));
            i += n;
        } else {
            out.push_back(url[i]);
            ++i;
        }
    }
    return out;
}

UrlVerdict checkUrl(UrlAction action, std::string_view url) {
    if (url.empty()) return refuse("empty address");
    if (url.size() > kMaxUrlBytes) return refuse("address too long");
    for (const char c : url) {
        // Plain char may be signed; without the cast, a byte such as E9 would be negative and be
        // reported as a control character.
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) return refuse("control character in the address");
        if (b > 0x7E) return refuse("byte outside printable ASCII in the address");
    }
    const std::string_view scheme = schemeOf(url);
    if (scheme.empty()) return refuse("no scheme");

    const bool web = equalsNoCase(scheme, "http") || equalsNoCase(scheme, "https");
    switch (action) {
        case UrlAction::Call:
            if (!equalsNoCase(scheme, "tel")) return refuse("scheme not allowed for a call");
            return checkTelephone(url, scheme);
        case UrlAction::WebOverlay:
            if (!web) return refuse("scheme not allowed for a web page");
            return checkWebAddress(url, scheme);
        case UrlAction::Map:
            // Web maps get the full host check; geo and maps addresses have no "//" host to look
            // for, so only their characters are checked.
            if (web) return checkWebAddress(url, scheme);
            if (!equalsNoCase(scheme, "geo") && !equalsNoCase(scheme, "maps")) {
                return refuse("scheme not allowed for a map");
            }
            // Nothing follows the ':': "geo:" is 4 bytes, the scheme's 3 plus 1.
            if (url.size() == scheme.size() + 1) return refuse("empty map address");
            return checkUrlCharacters(url);
    }
    // Reached only when `action` holds a value that is none of the enumerators, since each case
    // returns.
    return refuse("unknown action");
}

}  // namespace vl
