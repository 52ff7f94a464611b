// Saves killed at random moments, hundreds of times: data.txt must always hold one whole
// version, the one before the save under way or the one it was writing, never a mix, a
// truncated file or nothing.
//
// Each round forks a child that saves version after version (each a different table, of a
// different length, so a torn or truncated file cannot pass for a whole one) and reports each
// finished save through a pipe. The parent waits for a random number of reports, lets a
// random fraction of a save go by and kills the child with SIGKILL. If the last save reported
// was version L, data.txt must be exactly version L or exactly version L + 1. Afterwards no
// temporary file of the killed saves may stay behind.
//
// The same for a save over a file the app cannot read (one too large), which keeps the old file
// beside the new one as data.txt.unreadable: after every kill data.txt is there, the old file or
// the new one whole, and once the new one is in place the old one is whole under its new name.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>

#include "platform/services/console.h"
#include "shell/settings.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr int kKills = 400;

// The table of version v: the app's four keys, a version key and 3 to 11 further keys whose
// values change length with the version.
std::vector<std::pair<vl::SettingKey, vl::SettingValue>> versionEntries(long v) {
    std::vector<std::pair<vl::SettingKey, vl::SettingValue>> entries = {
        {std::string("FirstPlay"), std::string(v % 2 ? "1" : "0")},
        {std::string("AppResumes"), std::string(v % 3 ? "Spine" : "RuduZUzodo-KY")},
        {std::string("DirectionStep"), "Step" + std::to_string(v % 9)},
        {std::string("whatDevice"), std::string("Android")},
        {std::string("Version"), static_cast<double>(v)}};
    const long extra = 3 + v % 9;
    for (long k = 0; k < extra; ++k) {
        entries.push_back({"k" + std::to_string(k), "v" + std::to_string(v) +
                                                        std::string(static_cast<std::size_t>((v * 7 + k * 13) % 150),
                                                                    static_cast<char>('a' + k))});
    }
    return entries;
}

// What data.txt holds after version v was saved.
std::string versionContent(const fs::path& dir, long v) {
    vl::RecordingConsole console;
    vl::Settings settings(dir, console);
    settings.applyDefaults(versionEntries(v));
    return vl::formatSettings(settings.settingsTable());
}

bool saveVersion(const fs::path& dir, long v) {
    vl::RecordingConsole console;
    vl::Settings settings(dir, console);
    settings.applyDefaults(versionEntries(v));
    return settings.saveSettings();
}

// The version a whole file holds, or -1.
long versionIn(const fs::path& dir, const std::string& content) {
    const vl::SettingsTable table = vl::parseSettingsText(content);
    const auto found = table.find(std::string("Version"));
    if (found == table.end() || !std::holds_alternative<double>(found->second)) return -1;
    const long v = static_cast<long>(std::get<double>(found->second));
    return versionContent(dir, v) == content ? v : -1;
}

std::string fileContent(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads one report; false at the end of the pipe.
bool readReport(int fd, long& version) {
    std::size_t got = 0;
    char* out = reinterpret_cast<char*>(&version);
    while (got < sizeof version) {
        const ssize_t n = ::read(fd, out + got, sizeof version - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    return true;
}

TEST(SettingsCrash, HundredsOfKilledSavesLeaveTheOldOrTheNewFileWhole) {
    vl::test::ScratchDir dir("vl-settings-crash");
    ASSERT_TRUE(saveVersion(dir.path(), 1));

    // How long one save takes here, so the kills spread over a whole save.
    const auto timed = std::chrono::steady_clock::now();
    for (long v = 2; v <= 21; ++v) ASSERT_TRUE(saveVersion(dir.path(), v));
    const auto saveMicros = std::max<long>(
        1,
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timed).count() / 20);

    std::mt19937 random(8642);
    long current = 21;
    int killsDuringWrite = 0;  // the file already held the version whose save was cut off
    int killsAfterSaves = 0;   // the child had finished at least one save of its own
    for (int round = 0; round < kKills; ++round) {
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const long first = current + 1;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(report[0]);
            for (long v = first;; ++v) {
                const long said = saveVersion(dir.path(), v) ? v : -v;
                if (::write(report[1], &said, sizeof said) != static_cast<ssize_t>(sizeof said) || said < 0) ::_exit(1);
            }
        }
        ::close(report[1]);
        long last = current;
        for (int wait = std::uniform_int_distribution<int>(0, 3)(random); wait > 0; --wait) {
            long said = 0;
            if (!readReport(report[0], said)) break;
            last = said;
        }
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, 2 * saveMicros)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        for (long said = 0; readReport(report[0], said);) last = said;
        ::close(report[0]);
        ASSERT_GE(last, current) << "round " << round << ": a save failed in the child (version " << -last << ")";
        ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round << ": the child ended on its own";
        if (last > current) ++killsAfterSaves;

        const std::string content = fileContent(dir / "data.txt");
        const long found = versionIn(dir.path(), content);
        ASSERT_TRUE(found == last || found == last + 1)
            << "round " << round << ": after version " << last << " data.txt holds \"" << content << "\"";
        if (found == last + 1) ++killsDuringWrite;
        current = found;
    }
    std::cout << "settings crash: " << kKills << " children killed during saves (" << killsAfterSaves
              << " after saves of their own, " << killsDuringWrite
              << " after the new file was in place but before the save returned); " << current - 21 << " versions saved"
              << std::endl;
    // The kills landed among real saves, not only before the children began.
    EXPECT_GT(killsAfterSaves, kKills / 2);

    // A killed save leaves its temporary file behind; the next save clears them away.
    ASSERT_TRUE(saveVersion(dir.path(), current + 1));
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path().filename() != "data.txt") others.push_back(entry.path().filename().string());
    }
    EXPECT_TRUE(others.empty()) << others.size() << " files beside data.txt, e.g. " << others.front();
}

// The unreadable file of round r: more than the loader reads, its round number first.
std::string unreadableContent(int round) {
    std::string content = "FirstPlay=1~Round=" + std::to_string(round) + "~";
    content.resize(vl::Settings::kMaxFileBytes + 1 + static_cast<std::size_t>(round % 7) * 4096, 'u');
    return content;
}

void writeWhole(const fs::path& file, const std::string& content) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << content;
}

TEST(SettingsCrash, KilledSavesOverAnUnreadableFileAlwaysLeaveADataFile) {
    constexpr int kRounds = 300;
    vl::test::ScratchDir dir("vl-settings-crash-unreadable");
    const fs::path data = dir / "data.txt", kept = dir / "data.txt.unreadable";

    // How long such a save takes here (reading the large file, keeping it, writing the new one).
    long saveMicros = 1;
    {
        const auto timed = std::chrono::steady_clock::now();
        for (int i = 0; i < 10; ++i) {
            writeWhole(data, unreadableContent(i));
            ASSERT_TRUE(saveVersion(dir.path(), i + 1));
            ASSERT_EQ(fileContent(kept), unreadableContent(i));
        }
        saveMicros = std::max<long>(
            1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - timed).count() /
                   10);
    }

    std::mt19937 random(1777);
    int oldKept = 0, newInPlace = 0;
    for (int round = 0; round < kRounds; ++round) {
        const std::string old = unreadableContent(round);
        const std::string keptBefore = fileContent(kept);
        writeWhole(data, old);
        const long version = 100 + round;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) ::_exit(saveVersion(dir.path(), version) ? 0 : 1);
        ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, 2 * saveMicros)(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "round " << round << ": the save failed";

        ASSERT_TRUE(fs::exists(data)) << "round " << round << ": no data.txt after the kill";
        const std::string content = fileContent(data);
        if (content == old) {
            ++oldKept;
            // Beside it: kept already, still the previous round's or not yet there; never torn.
            const std::string keptNow = fileContent(kept);
            EXPECT_TRUE(!fs::exists(kept) || keptNow == old || keptNow == keptBefore)
                << "round " << round << ": the kept file is torn";
        } else {
            ASSERT_EQ(versionIn(dir.path(), content), version)
                << "round " << round << ": data.txt holds neither the old file nor the new one";
            ++newInPlace;
            ASSERT_EQ(fileContent(kept), old) << "round " << round << ": the new file is in place, the old one lost";
        }
    }
    std::cout << "settings crash, unreadable file: " << kRounds << " saves killed (" << oldKept
              << " with the old file still in place, " << newInPlace << " with the new one)" << std::endl;
    // The kills fell before and after the new file took the old one's place.
    EXPECT_GT(oldKept, 0);
    EXPECT_GT(newInPlace, 0);

    // What the killed saves left half made is cleared away by the next save.
    writeWhole(data, "FirstPlay=1~");
    ASSERT_TRUE(saveVersion(dir.path(), 1));
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "data.txt" || name == "data.txt.unreadable") << name << " left beside data.txt";
    }
}

}  // namespace
