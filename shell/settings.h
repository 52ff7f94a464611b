#pragma once
// The saved settings: the app's only persistent state, kept in "data.txt" in the documents
// directory.
//
// In memory there are two tables. The settings table is what gets saved; the live values are
// what scenes read. They stay separate on purpose:
//   applyDefaults   sets both tables
//   loadSettings    merges the file into both tables
//   setSetting      changes the settings table only (scenes then save at once)
//   writeLiveValue  changes the live value, and the settings entry if the key has one
//   readLiveValue   reads the live value (a text that reads as a number comes back as a number)
// So a value written with setSetting reaches readLiveValue only through a save and a load.
//
// File format: records one after another, nothing between or around them.
//   plain record  key=value~
//   group record  key:subkey=value~   (one per entry of a nested table)
// There is no escape, so keys and values never contain "~", ":" or "="; the writer refuses
// entries that would break this rather than corrupt the file.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace vl {

class Console;

// A key is a text or, when its text reads as a number, a number.
using SettingKey = std::variant<std::string, double>;
// A value inside a nested table: text, number, true or false.
using SettingScalar = std::variant<std::string, double, bool>;
// A nested table, one level deep.
using SettingGroup = std::map<SettingKey, SettingScalar>;
// A value of either table.
using SettingValue = std::variant<std::string, double, bool, SettingGroup>;
// The settings table and the live values. Record order on save is the map's order; nothing
// may depend on it.
using SettingsTable = std::map<SettingKey, SettingValue>;

// Reads a text as a decimal number: optional sign, digits with an optional fraction, an
// optional exponent, blanks (space, tab, line feed, vertical tab, form feed, carriage
// return) allowed around it. Nothing else: no hexadecimal, no "inf" or "nan". A magnitude
// beyond the range of double gives none, so such a text stays a text and saves back as it was.
// Independent of the C locale.
std::optional<double> readDecimalNumber(std::string_view text);

// Writes a number in general form with up to 14 significant digits, as printf's "%.14g" does
// in the C locale ("0", "1", "1.5", "1e+20"), whatever the process locale is.
std::string formatSettingNumber(double value);

// The value a loaded text stands for: "true" and "false" become true and false, a decimal
// number becomes that number, any other text (blanks included) stays as it is.
SettingScalar convertValueText(std::string_view text);
// The key a loaded text stands for: a number when it reads as one, else the text.
SettingKey convertKeyText(std::string_view text);

// Cuts the content of a settings file into the table of entries it gives. Records that give
// no entry (empty pieces, no "=", nothing after "=", nothing after ":") are skipped; a later
// entry for a key replaces an earlier one.
SettingsTable parseSettingsText(std::string_view text);

// The file content for a table: one plain record per plain value, one group record per
// entry of a nested table. Entries whose key, subkey or value text contains "~", ":" or "="
// are left out (the format cannot hold them); when `rejected` is given, the text of each such
// record's key is appended to it.
std::string formatSettings(const SettingsTable& table, std::vector<std::string>* rejected = nullptr);

// Turns a text "true" or "false" into true or false; any other value is returned unchanged.
// applyDefaults and writeLiveValue store values this way.
SettingValue normaliseBooleanText(SettingValue value);

// Convenience for readers of live values.
std::optional<double> settingNumber(const std::optional<SettingValue>& value);
std::optional<std::string> settingText(const std::optional<SettingValue>& value);

class Settings {
public:
    // The largest data.txt that is read. The app's file holds a handful of short records; a
    // bigger file is damaged and loads as no entries (with a console line).
    static constexpr std::size_t kMaxFileBytes = 1024 * 1024;

    // documentsDir must exist; the file is documentsDir / "data.txt".
    Settings(std::filesystem::path documentsDir, Console& console);

    // For each entry, set it in the settings table and in the live values; a text "true" or
    // "false" is stored as true or false in both.
    void applyDefaults(const std::vector<std::pair<SettingKey, SettingValue>>& entries);

    // Reads data.txt and merges its entries into both tables (whole entries: a nested table
    // read replaces the key's value). Returns the entries read; none when the file cannot be
    // opened (console line "No data to load yet.", tables unchanged) or cannot be read (a
    // console line). An empty file is success with no entries. A file over kMaxFileBytes is
    // treated as holding no entries. A file with bytes other than printable ASCII, tab and line
    // breaks loads as usual, with a console line that it may be damaged. Never throws for a
    // damaged file.
    std::optional<SettingsTable> loadSettings();

    // Writes the whole settings table to data.txt, atomically: a new file in the same
    // directory, written whole and flushed to disk, then renamed over the old one and the
    // directory flushed. On failure the old file stays whole, the new one is removed, a
    // console line says what failed and false is returned. When data.txt already holds exactly
    // this content it is not rewritten. Temporary files left by saves that were cut off (the
    // process killed mid-save) are removed first.
    bool saveSettings();

    // Sets one entry of the settings table; nothing else changes (not the live values, not
    // the file). The value is stored as given: a text stays a text.
    void setSetting(const SettingKey& key, SettingValue value);

    // The live value of the key, with a text that reads as a number given as that number;
    // none when the key has no live value.
    std::optional<SettingValue> readLiveValue(const SettingKey& key) const;

    // Replaces the live value ("true"/"false" texts become true/false); when the key is in the
    // settings table, that entry takes the same value.
    void writeLiveValue(const SettingKey& key, SettingValue value);

    const SettingsTable& settingsTable() const { return m_settings; }
    const SettingsTable& liveValues() const { return m_live; }

    // The current content of data.txt, or none when there is no readable file (for the
    // automation dump and tests).
    std::optional<std::string> fileContent() const;

    const std::filesystem::path& filePath() const { return m_filePath; }

private:
    // Removes temporary files of earlier saves that never finished (a killed process).
    void removeStaleSaveFiles();

    std::filesystem::path m_documentsDir;
    std::filesystem::path m_filePath;
    Console& m_console;
    SettingsTable m_settings;
    SettingsTable m_live;
};

}  // namespace vl
