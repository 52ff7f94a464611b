// Start-up on a damaged data.txt: random bytes, a huge file, a directory in its place, a file
// the app may not read and a documents directory it may not write. In every case the app
// starts and reaches the spine chart, takes the defaults for what the file does not give,
// says on the console what went wrong, and deletes nothing it did not write.
//
// The permission cases run the app in a child process; when the tests run as root the child
// first becomes the unprivileged user "nobody", since root reads and writes past any mode.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/headless_run.h"
#include "shell/settings.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using vl::SettingValue;

constexpr uid_t kNobody = 65534;

// What one start showed.
struct Outcome {
    std::string scene;
    std::string settings;  // the settings table in memory, as it would be saved
    std::vector<std::string> console;

    bool said(const std::string& fragment) const {
        for (const std::string& line : console)
            if (line.find(fragment) != std::string::npos) return true;
        return false;
    }
    std::string consoleText() const {
        std::string out;
        for (const std::string& line : console) out += "\n    " + line;
        return out;
    }
};

// Starts the app on `documents` and lets it run past the splash to the spine chart.
Outcome startOn(const fs::path& documents) {
    vl::AppOptions options;
    options.headless = true;
    options.documents = documents;
    vl::HeadlessRun run(options);
    run.launch();
    run.runtime().advance(2500);
    return {run.host().scenes().currentName(), vl::formatSettings(run.host().settings().settingsTable()),
            run.console().lines()};
}

// The settings a first start on an empty documents directory ends with (the defaults, the
// spine chart recorded for resume, and whatever the chart's first run sets): what a start on
// a file that gives nothing must end with as well.
const vl::SettingsTable& firstStartSettings() {
    static const vl::SettingsTable table = [] {
        vl::test::ScratchDir empty("vl-damaged");
        return vl::parseSettingsText(startOn(empty.path()).settings);
    }();
    return table;
}

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// data.txt, loaded afresh, gives the settings the app holds.
void expectFileMatchesMemory(const fs::path& documents, const Outcome& outcome) {
    vl::RecordingConsole console;
    vl::Settings fresh(documents, console);
    ASSERT_TRUE(fresh.loadSettings());
    EXPECT_EQ(fresh.settingsTable(), vl::parseSettingsText(outcome.settings));
}

TEST(DamagedSettingsFile, RandomBytesLoadWhatSurvivesAndKeepDefaultsForTheRest) {
    std::mt19937 random(4242);
    for (int round = 0; round < 12; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        vl::test::ScratchDir dir("vl-damaged");
        std::string bytes(1 + random() % 6000, '\0');
        for (char& c : bytes) c = static_cast<char>(random() % 256);
        // Every other round a whole record is buried in the noise: it still loads.
        const bool buried = round % 2 == 1;
        if (buried) bytes.insert(bytes.size() / 2, "~whatDevice=Buried~");
        dir.write("data.txt", bytes);

        const Outcome outcome = startOn(dir.path());
        EXPECT_EQ(outcome.scene, "Spine");
        EXPECT_TRUE(outcome.said("may be damaged")) << outcome.consoleText();
        const vl::SettingsTable settings = vl::parseSettingsText(outcome.settings);
        for (const auto& [key, value] : firstStartSettings()) {
            const SettingValue expected = buried && key == vl::SettingKey(std::string("whatDevice"))
                                              ? SettingValue(std::string("Buried"))
                                              : value;
            ASSERT_TRUE(settings.count(key)) << outcome.settings;
            EXPECT_EQ(settings.at(key), expected) << outcome.settings;
        }
        expectFileMatchesMemory(dir.path(), outcome);
    }
}

TEST(DamagedSettingsFile, HugeFileIsNotLoadedAndIsKeptAsideForTheDefaults) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        // Real records, far more of them than the app ever writes.
        {"3 MiB of records",
         [](const fs::path& file) {
             std::ofstream out(file, std::ios::binary);
             for (int i = 0; i < 3 * 1024 * 1024 / 12; ++i) out << "FirstPlay=1~";
         }},
        // 8 GiB that take no room on the disk: nobody reads that far.
        {"8 GiB sparse file",
         [](const fs::path& file) {
             const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::ftruncate(fd, 8LL * 1024 * 1024 * 1024), 0);
             ::close(fd);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        vl::test::ScratchDir dir("vl-damaged");
        c.make(dir / "data.txt");
        const auto originalSize = fs::file_size(dir / "data.txt");
        const Outcome outcome = startOn(dir.path());
        EXPECT_EQ(outcome.scene, "Spine");
        EXPECT_TRUE(outcome.said("larger than")) << outcome.consoleText();
        EXPECT_EQ(vl::parseSettingsText(outcome.settings), firstStartSettings());
        EXPECT_LT(fs::file_size(dir / "data.txt"), 200u);
        expectFileMatchesMemory(dir.path(), outcome);
        // The file it could not read is kept beside the new one, and the console says where.
        ASSERT_TRUE(fs::exists(dir / "data.txt.unreadable"));
        EXPECT_EQ(fs::file_size(dir / "data.txt.unreadable"), originalSize);
        EXPECT_TRUE(outcome.said("data.txt.unreadable")) << outcome.consoleText();
    }
}

TEST(DamagedSettingsFile, DirectoryInItsPlaceIsLeftAloneAndTheAppRunsOnDefaults) {
    vl::test::ScratchDir dir("vl-damaged");
    fs::create_directory(dir / "data.txt");
    dir.write("data.txt/keep-me", "someone's file");

    const Outcome outcome = startOn(dir.path());
    EXPECT_EQ(outcome.scene, "Spine");
    EXPECT_EQ(vl::parseSettingsText(outcome.settings), firstStartSettings());
    EXPECT_TRUE(outcome.said("No data to load yet.")) << outcome.consoleText();
    EXPECT_TRUE(outcome.said("Could not save the settings")) << outcome.consoleText();
    EXPECT_EQ(fileText(dir / "data.txt" / "keep-me"), "someone's file");
    for (const auto& entry : fs::directory_iterator(dir.path()))
        EXPECT_EQ(entry.path().filename(), "data.txt") << "left behind: " << entry.path();
}

// Runs startOn in a child process without the rights of root, and hands the outcome back.
// Returns false (with a failure) when the child could not run.
bool startWithoutPrivileges(const vl::test::ScratchDir& scratch, const fs::path& documents, Outcome& outcome) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe";
        return false;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        ADD_FAILURE() << "fork";
        return false;
    }
    if (child == 0) {
        ::close(pipeFds[0]);
        // The caches and the temporary directory must be the child's own to make.
        ::setenv("XDG_CACHE_HOME", (scratch / "cache").c_str(), 1);
        ::setenv("TMPDIR", (scratch / "tmp").c_str(), 1);
        if (::geteuid() == 0 && (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) ::_exit(2);
        std::string out;
        try {
            const Outcome seen = startOn(documents);
            out = seen.scene + "\n" + seen.settings + "\n";
            for (const std::string& line : seen.console) out += line + "\n";
        } catch (const std::exception& error) {
            out = std::string("exception: ") + error.what() + "\n";
        }
        const char* data = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = ::write(pipeFds[1], data, left);
            if (n <= 0) ::_exit(3);
            data += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the app's child process failed (status " << status << "): " << text;
        return false;
    }
    std::istringstream lines(text);
    std::getline(lines, outcome.scene);
    std::getline(lines, outcome.settings);
    for (std::string line; std::getline(lines, line);) outcome.console.push_back(line);
    return true;
}

// The scratch layout the child can use: documents, caches and temporary files of its own.
void prepareForChild(const vl::test::ScratchDir& scratch) {
    fs::permissions(scratch.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    for (const char* name : {"documents", "cache", "tmp"}) {
        fs::create_directory(scratch / name);
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown((scratch / name).c_str(), kNobody, kNobody), 0);
        }
    }
}

TEST(DamagedSettingsFile, UnreadableFileGivesTheDefaultsAndTheNextSaveReplacesIt) {
    vl::test::ScratchDir scratch("vl-damaged");
    prepareForChild(scratch);
    const fs::path documents = scratch / "documents";
    std::ofstream(documents / "data.txt") << "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~";
    fs::permissions(documents / "data.txt", fs::perms::none);

    Outcome outcome;
    ASSERT_TRUE(startWithoutPrivileges(scratch, documents, outcome));
    EXPECT_EQ(outcome.scene, "Spine");
    EXPECT_TRUE(outcome.said("No data to load yet.")) << outcome.consoleText();
    EXPECT_EQ(vl::parseSettingsText(outcome.settings), firstStartSettings());
    // The app could not read the old file and could replace it: it now holds what the app runs on.
    fs::permissions(documents / "data.txt", fs::perms::owner_read | fs::perms::owner_write);
    expectFileMatchesMemory(documents, outcome);
}

TEST(DamagedSettingsFile, ReadOnlyDocumentsKeepTheirFileAndTheAppRunsOnWhatItRead) {
    vl::test::ScratchDir scratch("vl-damaged");
    prepareForChild(scratch);
    const fs::path documents = scratch / "documents";
    const std::string saved = "FirstPlay=1~AppResumes=RuduZUzodo-TX~DirectionStep=Step3~whatDevice=Android~";
    std::ofstream(documents / "data.txt") << saved;
    fs::permissions(documents / "data.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(documents, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);

    Outcome outcome;
    ASSERT_TRUE(startWithoutPrivileges(scratch, documents, outcome));
    EXPECT_EQ(outcome.scene, "Spine");
    EXPECT_TRUE(outcome.said("Could not save the settings")) << outcome.consoleText();
    // The app runs on the settings it read.
    const vl::SettingsTable settings = vl::parseSettingsText(outcome.settings);
    EXPECT_EQ(settings.at(std::string("FirstPlay")), SettingValue(1.0)) << outcome.settings;
    EXPECT_EQ(settings.at(std::string("DirectionStep")), SettingValue(std::string("Step3"))) << outcome.settings;
    EXPECT_EQ(settings.at(std::string("whatDevice")), SettingValue(std::string("Android"))) << outcome.settings;
    EXPECT_EQ(fileText(documents / "data.txt"), saved);
    fs::permissions(documents, fs::perms::owner_all);
}

}  // namespace
