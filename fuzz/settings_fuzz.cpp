// Fuzzes the reader of data.txt: the record parser on its own, and a whole load and save
// through Settings on a real file.
//
// What must hold for any file content:
//   - nothing crashes, leaks or trips a sanitizer;
//   - what one save writes is stable: loading it and saving again writes the same text (the
//     first save may drop entries the format cannot hold and round numbers to 14 digits,
//     later ones change nothing);
//   - every record the writer produces loads as one entry (it never writes a record the
//     reader skips);
//   - after start-up's load and save, a fresh load of data.txt gives the table in memory.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/services/console.h"
#include "shell/settings.h"

namespace {

namespace fs = std::filesystem;

[[noreturn]] void fail(const char* what, std::string_view input) {
    std::fprintf(stderr, "settings fuzz: %s (input of %zu bytes)\n", what, input.size());
    std::abort();
}

std::size_t entryCount(const vl::SettingsTable& table) {
    std::size_t count = 0;
    for (const auto& [key, value] : table) {
        if (const auto* group = std::get_if<vl::SettingGroup>(&value))
            count += group->size();
        else
            ++count;
    }
    return count;
}

// One private documents directory for the whole run, on tmpfs when there is one (every save
// flushes to disk, which on a real disk would make each execution slow).
const fs::path& documentsDir() {
    static const fs::path dir = [] {
        fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
        std::string pattern = (base / "vl-settings-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(documentsDir(), ignored);
        });
        return fs::path(pattern);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    // The parser and the writer.
    const vl::SettingsTable parsed = vl::parseSettingsText(input);
    const std::string firstSave = vl::formatSettings(parsed);
    const vl::SettingsTable reloaded = vl::parseSettingsText(firstSave);
    if (vl::formatSettings(reloaded) != firstSave) fail("a second save differs from the first", input);
    const std::size_t records = static_cast<std::size_t>(std::count(firstSave.begin(), firstSave.end(), '~'));
    if (entryCount(reloaded) != records) fail("the writer wrote a record that loads as nothing", input);

    // Start-up's load and save on a real file.
    const fs::path& dir = documentsDir();
    {
        std::ofstream out(dir / "data.txt", std::ios::binary | std::ios::trunc);
        out.write(input.data(), static_cast<std::streamsize>(input.size()));
    }
    vl::RecordingConsole console;
    vl::Settings settings(dir, console);
    settings.applyDefaults({{std::string("FirstPlay"), std::string("0")},
                            {std::string("AppResumes"), std::string("SplashScreen")},
                            {std::string("DirectionStep"), std::string("Step0")},
                            {std::string("whatDevice"), std::string("Linux")}});
    if (!settings.loadSettings()) fail("a readable file did not load", input);
    if (!settings.saveSettings()) fail("the save failed", input);

    vl::RecordingConsole freshConsole;
    vl::Settings fresh(dir, freshConsole);
    if (!fresh.loadSettings()) fail("the saved file did not load", input);
    if (vl::formatSettings(fresh.settingsTable()) != vl::formatSettings(settings.settingsTable()))
        fail("the saved file loads to other settings than those in memory", input);
    for (const char* key : {"FirstPlay", "AppResumes", "DirectionStep", "whatDevice"}) {
        if (!settings.readLiveValue(std::string(key))) fail("a default key lost its value", input);
    }
    return 0;
}
