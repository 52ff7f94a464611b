#include "shell/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>

#include "platform/core/double_chars.h"
#include "platform/services/console.h"

namespace vl {

namespace {

constexpr char kRecordEnd = '~';
constexpr char kGroupMark = ':';
constexpr char kValueMark = '=';
// The prefix of the temporary file a save writes beside data.txt before renaming it over.
constexpr const char* kSaveTempPrefix = "data.txt.new-";
constexpr const char* kUnreadableSuffix = ".unreadable";  // beside data.txt: a file the app could not read

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Cuts `text` at every `mark`, keeping empty pieces; an empty text gives one empty piece.
std::vector<std::string_view> cutAt(std::string_view text, char mark) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(mark, start);
        if (at == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

std::string keyText(const SettingKey& key) {
    if (const auto* text = std::get_if<std::string>(&key)) return *text;
    return formatSettingNumber(std::get<double>(key));
}

std::string scalarText(const SettingScalar& value) {
    if (const auto* text = std::get_if<std::string>(&value)) return *text;
    if (const auto* flag = std::get_if<bool>(&value)) return *flag ? "true" : "false";
    return formatSettingNumber(std::get<double>(value));
}

bool fitsFormat(std::string_view text) { return text.find_first_of("~:=") == std::string_view::npos; }

std::string errnoText(int error) { return std::strerror(error); }

// Writes all of `data` to `fd`, riding out short writes and interrupted calls.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

enum class ReadResult { ok, cannotOpen, readError, tooBig };

// Reads a regular file whole, up to `limit` bytes. Opening does not block on a FIFO and
// anything that is not a regular file counts as not openable.
ReadResult readWholeFile(const std::filesystem::path& path, std::size_t limit, std::string& content, int& error) {
    error = 0;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return ReadResult::cannotOpen;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return ReadResult::cannotOpen;
    }
    content.clear();
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            error = errno;
            ::close(fd);
            return ReadResult::readError;
        }
        if (got == 0) break;
        if (content.size() + static_cast<std::size_t>(got) > limit) {
            ::close(fd);
            content.clear();
            return ReadResult::tooBig;
        }
        content.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return ReadResult::ok;
}

}  // namespace

std::optional<double> readDecimalNumber(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    std::string_view number = text.substr(begin, end - begin);

    // Check the whole grammar first: from_chars alone would also take "inf", "nan" and stop
    // early on trailing junk.
    std::size_t i = 0;
    bool negative = false;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
        negative = number[i] == '-';
        ++i;
    }
    const std::size_t mantissaStart = i;
    std::size_t digits = 0;
    while (i < number.size() && isDigit(number[i])) ++i, ++digits;
    if (i < number.size() && number[i] == '.') {
        ++i;
        while (i < number.size() && isDigit(number[i])) ++i, ++digits;
    }
    if (digits == 0) return std::nullopt;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < number.size() && isDigit(number[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != number.size()) return std::nullopt;

    // from_chars takes no leading "+"; the sign is applied by hand.
    const std::string_view unsignedPart = number.substr(mantissaStart);
    double value = 0;
    const auto [ptr, ec] = doubleFromChars(unsignedPart.data(), unsignedPart.data() + unsignedPart.size(), value);
    if (ec != std::errc() || ptr != unsignedPart.data() + unsignedPart.size()) return std::nullopt;
    return negative ? -value : value;
}

std::string formatSettingNumber(double value) {
    char buffer[64];
    const auto [ptr, ec] = doubleToChars(buffer, buffer + sizeof buffer, value, 14);
    if (ec != std::errc()) return "0";  // cannot happen: 64 bytes hold any %.14g
    return std::string(buffer, ptr);
}

SettingScalar convertValueText(std::string_view text) {
    if (text == "true") return true;
    if (text == "false") return false;
    if (auto number = readDecimalNumber(text)) return *number;
    return std::string(text);
}

SettingKey convertKeyText(std::string_view text) {
    if (auto number = readDecimalNumber(text)) return *number;
    return std::string(text);
}

SettingsTable parseSettingsText(std::string_view text) {
    SettingsTable entries;
    std::vector<std::string_view> records = cutAt(text, kRecordEnd);
    // A file starting with "~" gives an empty first piece, dropped; nothing follows a final
    // "~", so its empty last piece goes too. Other empty pieces simply give no entry below.
    if (!records.empty() && records.back().empty()) records.pop_back();
    if (!records.empty() && records.front().empty()) records.erase(records.begin());

    for (std::string_view record : records) {
        if (record.find(kGroupMark) != std::string_view::npos) {
            const std::vector<std::string_view> parts = cutAt(record, kGroupMark);
            const std::vector<std::string_view> subParts = cutAt(parts[1], kValueMark);
            // "key:" and "key:sub" and "key:sub=" carry no value.
            if (subParts.size() < 2 || subParts[1].empty()) continue;
            const SettingKey key = convertKeyText(parts[0]);
            SettingValue& slot = entries[key];
            if (!std::holds_alternative<SettingGroup>(slot)) slot = SettingGroup{};
            std::get<SettingGroup>(slot)[convertKeyText(subParts[0])] = convertValueText(subParts[1]);
        } else {
            const std::vector<std::string_view> parts = cutAt(record, kValueMark);
            if (parts.size() < 2 || parts[1].empty()) continue;
            std::visit([&](auto&& value) { entries[convertKeyText(parts[0])] = std::move(value); },
                       convertValueText(parts[1]));
        }
    }
    return entries;
}

namespace {

// One record per entry, in the table's order, each key and value written as formatSettings
// describes.
std::string formatRecords(const SettingsTable& table, std::vector<std::string>* rejected) {
    std::string out;
    auto reject = [&](const std::string& key) {
        if (rejected) rejected->push_back(key);
    };
    for (const auto& [key, value] : table) {
        const std::string keyString = keyText(key);
        if (const auto* group = std::get_if<SettingGroup>(&value)) {
            for (const auto& [subkey, subvalue] : *group) {
                const std::string subkeyString = keyText(subkey);
                const std::string valueString = scalarText(subvalue);
                if (!fitsFormat(keyString) || !fitsFormat(subkeyString) || !fitsFormat(valueString)) {
                    reject(keyString + ":" + subkeyString);
                    continue;
                }
                out += keyString;
                out += kGroupMark;
                out += subkeyString;
                out += kValueMark;
                out += valueString;
                out += kRecordEnd;
            }
        } else {
            std::string valueString;
            std::visit(
                [&](const auto& v) {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (!std::is_same_v<T, SettingGroup>) valueString = scalarText(SettingScalar(v));
                },
                value);
            if (!fitsFormat(keyString) || !fitsFormat(valueString)) {
                reject(keyString);
                continue;
            }
            out += keyString;
            out += kValueMark;
            out += valueString;
            out += kRecordEnd;
        }
    }
    return out;
}

}  // namespace

std::string formatSettings(const SettingsTable& table, std::vector<std::string>* rejected) {
    // Numbers are written with 14 digits, so two keys that differ only further down (say
    // 33333333333333333 and 333333333333331e2) are written as the same text, and a load keeps
    // only the later record. The records are therefore read back once and written again:
    // what is saved is exactly what the next load gives, and saving that again changes nothing.
    return formatRecords(parseSettingsText(formatRecords(table, rejected)), nullptr);
}

SettingValue normaliseBooleanText(SettingValue value) {
    if (const auto* text = std::get_if<std::string>(&value)) {
        if (*text == "true") return true;
        if (*text == "false") return false;
    }
    return value;
}

std::optional<double> settingNumber(const std::optional<SettingValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* number = std::get_if<double>(&*value)) return *number;
    return std::nullopt;
}

std::optional<std::string> settingText(const std::optional<SettingValue>& value) {
    if (!value) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&*value)) return *text;
    return std::nullopt;
}

Settings::Settings(std::filesystem::path documentsDir, Console& console)
    : m_documentsDir(std::move(documentsDir)), m_filePath(m_documentsDir / "data.txt"), m_console(console) {}

void Settings::applyDefaults(const std::vector<std::pair<SettingKey, SettingValue>>& entries) {
    for (const auto& [key, value] : entries) {
        SettingValue stored = normaliseBooleanText(value);
        m_settings[key] = stored;
        m_live[key] = std::move(stored);
    }
}

std::optional<SettingsTable> Settings::loadSettings() {
    std::string content;
    int error = 0;
    switch (readWholeFile(m_filePath, kMaxFileBytes, content, error)) {
        case ReadResult::cannotOpen: m_console.log("No data to load yet."); return std::nullopt;
        case ReadResult::readError:
            m_console.log("Could not read the saved settings: " + errnoText(error));
            return std::nullopt;
        case ReadResult::tooBig:
            // A handful of short records never come near the cap; this file is damaged. It loads
            // as no entries, the defaults stay and the next save replaces it.
            m_console.log("The saved settings file is larger than " + std::to_string(kMaxFileBytes) +
                          " bytes and was not loaded.");
            return SettingsTable{};
        case ReadResult::ok: break;
    }
    // The app writes plain ASCII only; anything else means the file was damaged or replaced.
    // It still loads by the record rules (whatever records survive are taken), but it is
    // worth a line.
    const bool plainText = std::all_of(content.begin(), content.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return (byte >= 0x20 && byte < 0x7f) || byte == '\t' || byte == '\n' || byte == '\r';
    });
    if (!plainText) {
        m_console.log(
            "The saved settings file holds bytes that are not plain ASCII text; it may be damaged. "
            "Settings it does not give keep their defaults.");
    }
    SettingsTable entries = parseSettingsText(content);
    for (const auto& [key, value] : entries) {
        m_settings[key] = value;
        m_live[key] = value;
    }
    return entries;
}

void Settings::removeStaleSaveFiles() {
    // A save cut off by a crash or a kill leaves its temporary file behind (data.txt itself
    // stays whole). Only this process saves here and it is not saving now, so any such file
    // is stale. Errors are ignored: the files are merely clutter.
    std::error_code error;
    std::vector<std::filesystem::path> stale;
    for (std::filesystem::directory_iterator it(m_documentsDir, error), end; !error && it != end; it.increment(error)) {
        if (it->path().filename().string().rfind(kSaveTempPrefix, 0) == 0) stale.push_back(it->path());
    }
    for (const auto& path : stale) std::filesystem::remove(path, error);
}

namespace {

// Gives `file` the further name `keptAs` (an older file of that name goes): a hard link where
// the file system has them, else a whole copy written under a temporary name and renamed into
// place. `file` itself is never touched. Returns 0 or the errno of what failed.
int keepSecondName(const std::filesystem::path& file, const std::filesystem::path& keptAs) {
    if (::unlink(keptAs.c_str()) != 0 && errno != ENOENT) return errno;
    if (::link(file.c_str(), keptAs.c_str()) == 0) return 0;
    const int linkError = errno;
    if (linkError != EPERM && linkError != EOPNOTSUPP && linkError != EMLINK && linkError != EXDEV) return linkError;
    const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return errno;
    // Named as a save's temporary file, so that one left by a kill is cleared away likewise.
    std::string partName = (keptAs.parent_path() / (std::string(kSaveTempPrefix) + "copy-XXXXXX")).string();
    const int out = ::mkostemp(partName.data(), O_CLOEXEC);
    if (out < 0) {
        const int error = errno;
        ::close(in);
        return error;
    }
    int error = 0;
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = errno;
        if (n <= 0) break;
        if (!writeAll(out, std::string_view(buffer, static_cast<std::size_t>(n)))) {
            error = errno;
            break;
        }
    }
    ::close(in);
    if (error == 0 && ::fsync(out) != 0) error = errno;
    if (::close(out) != 0 && error == 0) error = errno;
    if (error == 0 && ::rename(partName.c_str(), keptAs.c_str()) != 0) error = errno;
    if (error != 0) ::unlink(partName.c_str());
    return error;
}

}  // namespace

bool Settings::saveSettings() {
    removeStaleSaveFiles();
    std::vector<std::string> rejected;
    const std::string content = formatSettings(m_settings, &rejected);
    for (const std::string& key : rejected) {
        m_console.log("Setting \"" + key + "\" was not saved: it contains \"~\", \":\" or \"=\".");
    }

    // Saves come often (every scene entry, every drag start) and mostly change nothing; an
    // identical file is left alone, which spares the event thread two disk flushes.
    std::string current;
    int readError = 0;
    const ReadResult existing = readWholeFile(m_filePath, kMaxFileBytes, current, readError);
    if (existing == ReadResult::ok && current == content) return true;
    // A file that is there but could not be read (too big, a read error) may still hold
    // what a user wants back; it is kept beside the new one rather than written over.
    const bool keepOld = existing == ReadResult::tooBig || existing == ReadResult::readError;

    // Write a new file beside the old one and rename it over: readers and a crash at any
    // moment see either the old file or the new one, whole. mkstemp makes a unique name with
    // O_CREAT|O_EXCL and mode 0600.
    std::string tempName = (m_documentsDir / (std::string(kSaveTempPrefix) + "XXXXXX")).string();
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        m_console.log("Could not save the settings: cannot create a file in " + m_documentsDir.string() + ": " +
                      errnoText(error));
        return false;
    }
    auto fail = [&](const std::string& what, int error) {
        ::unlink(tempName.c_str());
        m_console.log("Could not save the settings: " + what + ": " + errnoText(error));
        return false;
    };
    if (!writeAll(fd, content)) {
        const int error = errno;
        ::close(fd);
        return fail("writing " + tempName + " failed", error);
    }
    if (::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail("flushing " + tempName + " failed", error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        return fail("closing " + tempName + " failed", error);
    }
    if (keepOld) {
        // The old file gets a second name before the new one takes its place, so that a
        // data.txt exists at every moment, the old one or the new: a save killed half way
        // never leaves the next start without settings (which would run the tour again).
        std::filesystem::path keptAs = m_filePath;
        keptAs += kUnreadableSuffix;
        m_console.log("The saved settings file could not be read; keeping it as " + keptAs.string() +
                      " before writing a new one.");
        if (const int error = keepSecondName(m_filePath, keptAs); error != 0)
            return fail("keeping the unreadable " + m_filePath.string() + " as " + keptAs.string() + " failed", error);
    }
    if (::rename(tempName.c_str(), m_filePath.c_str()) != 0) {
        const int error = errno;
        return fail("replacing " + m_filePath.string() + " failed", error);
    }

    // Flush the directory so the rename itself survives a power cut. The new content is in
    // place already; a failure here is reported but the save stands.
    const int dirFd = ::open(m_documentsDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0 || ::fsync(dirFd) != 0) {
        const int error = errno;
        m_console.log("Saved the settings, but flushing " + m_documentsDir.string() + " failed: " + errnoText(error));
    }
    if (dirFd >= 0) ::close(dirFd);
    return true;
}

void Settings::setSetting(const SettingKey& key, SettingValue value) { m_settings[key] = std::move(value); }

std::optional<SettingValue> Settings::readLiveValue(const SettingKey& key) const {
    const auto found = m_live.find(key);
    if (found == m_live.end()) return std::nullopt;
    if (const auto* text = std::get_if<std::string>(&found->second)) {
        if (auto number = readDecimalNumber(*text)) return SettingValue(*number);
    }
    return found->second;
}

void Settings::writeLiveValue(const SettingKey& key, SettingValue value) {
    SettingValue stored = normaliseBooleanText(std::move(value));
    if (auto entry = m_settings.find(key); entry != m_settings.end()) entry->second = stored;
    m_live[key] = std::move(stored);
}

std::optional<std::string> Settings::fileContent() const {
    std::string content;
    int error = 0;
    if (readWholeFile(m_filePath, kMaxFileBytes, content, error) != ReadResult::ok) return std::nullopt;
    return content;
}

}  // namespace vl
