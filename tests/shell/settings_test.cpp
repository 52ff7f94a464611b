#include "shell/settings.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "platform/services/console.h"

namespace {

namespace fs = std::filesystem;
using vl::SettingGroup;
using vl::SettingsTable;
using vl::SettingValue;

// A fresh documents directory per test, removed afterwards.
class SettingsFiles : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "vl-settings-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    void writeFile(const std::string& content) { std::ofstream(m_dir / "data.txt", std::ios::binary) << content; }
    std::vector<fs::path> leftovers() const {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_dir)) {
            if (entry.path().filename() != "data.txt") found.push_back(entry.path());
        }
        return found;
    }

    fs::path m_dir;
    vl::RecordingConsole m_console;
};

const std::vector<std::pair<vl::SettingKey, SettingValue>> kStartDefaults = {
    {"FirstPlay", "0"}, {"AppResumes", "SplashScreen"}, {"DirectionStep", "Step0"}, {"whatDevice", "Android"}};

SettingValue text(const char* s) { return std::string(s); }

TEST(SettingsText, RecordsGiveEntries) {
    struct Case {
        const char* file;
        SettingsTable expected;
    };
    const Case cases[] = {
        {"FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~",
         {{"FirstPlay", 1.0},
          {"AppResumes", text("Spine")},
          {"DirectionStep", text("Step8")},
          {"whatDevice", text("Android")}}},
        // The last record is read even without its "~".
        {"a=1~b=x", {{"a", 1.0}, {"b", text("x")}}},
        // Records without a value give nothing; the rest still loads.
        {"DirectionStep=~a=2~", {{"a", 2.0}}},
        {"noValue~a=2~", {{"a", 2.0}}},
        // Empty pieces between "~" and a leading "~" are skipped.
        {"a=1~~b=2~", {{"a", 1.0}, {"b", 2.0}}},
        {"~a=1~", {{"a", 1.0}}},
        {"", {}},
        {"~", {}},
        {"~~~", {}},
        // Further "=" pieces are ignored.
        {"a=b=c~", {{"a", text("b")}}},
        // Value conversion: only exact "true"/"false"; decimal numbers with blanks around.
        {"a=true~b=false~c=True~d= true~", {{"a", true}, {"b", false}, {"c", text("True")}, {"d", text(" true")}}},
        {"a= 1.5 ~b=+2~c=-1e3~d=.5~e=5.~f=2E-2~g=\t7\n~",
         {{"a", 1.5}, {"b", 2.0}, {"c", -1000.0}, {"d", 0.5}, {"e", 5.0}, {"f", 0.02}, {"g", 7.0}}},
        {"a=1e~b=0x10~c=inf~d=nan~e=1 2~f= x ~g=.~h=-~i=1e999~",
         {{"a", text("1e")},
          {"b", text("0x10")},
          {"c", text("inf")},
          {"d", text("nan")},
          {"e", text("1 2")},
          {"f", text(" x ")},
          {"g", text(".")},
          {"h", text("-")},
          {"i", text("1e999")}}},
        // Keys that read as numbers become numbers.
        {"1=a~ 2 =b~x1=c~", {{1.0, text("a")}, {2.0, text("b")}, {"x1", text("c")}}},
        // Group records build one nested table per key; subkeys convert like keys.
        {"g:x=1~g:y=two~g:3=true~", {{"g", SettingGroup{{"x", 1.0}, {"y", std::string("two")}, {3.0, true}}}}},
        // Group records without a value give nothing and create no table.
        {"g:~h:x~i:x=~j:x:y=1~", {}},
        {"g:x=1=2~", {{"g", SettingGroup{{"x", 1.0}}}}},
        // A later entry for a key replaces an earlier one, whatever its kind.
        {"a=1~a=2~", {{"a", 2.0}}},
        {"a=1~a:x=2~", {{"a", SettingGroup{{"x", 2.0}}}}},
        {"a:x=2~a=1~", {{"a", 1.0}}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(vl::parseSettingsText(c.file), c.expected) << "file: " << c.file;
    }
}

TEST(SettingsText, NumbersWrittenInGeneralFormWithFourteenDigits) {
    const double values[] = {0,    1,    -1,   42,   0.5,     0.1,       1.0 / 3,          123456789012345.0,
                             1e14, 1e15, 1e20, 1e-5, -2.5e-7, 1234.5678, 3.14159265358979, 99999999999999.5,
                             -0.0};
    for (double v : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%.14g", v);
        EXPECT_EQ(vl::formatSettingNumber(v), expected);
    }
    EXPECT_EQ(vl::formatSettingNumber(0), "0");
    EXPECT_EQ(vl::formatSettingNumber(1), "1");
}

TEST(SettingsText, FormatWritesRecordsAndRoundTrips) {
    const SettingsTable table = {{"FirstPlay", 1.0},
                                 {"AppResumes", text("Spine")},
                                 {"flag", false},
                                 {7.0, text("seven")},
                                 {"g", SettingGroup{{"x", 1.5}, {2.0, std::string("two")}, {"on", true}}},
                                 {"spaced", text(" a b ")}};
    const std::string file = vl::formatSettings(table);
    // Every record ends in "~" and nothing else is in the file.
    for (const char* record : {"FirstPlay=1~", "AppResumes=Spine~", "flag=false~", "7=seven~", "g:x=1.5~", "g:2=two~",
                               "g:on=true~", "spaced= a b ~"}) {
        EXPECT_NE(file.find(record), std::string::npos) << record << " in " << file;
    }
    EXPECT_EQ(file.size(), std::string("FirstPlay=1~AppResumes=Spine~flag=false~7=seven~g:x=1.5~g:2=two~"
                                       "g:on=true~spaced= a b ~")
                               .size());
    EXPECT_EQ(vl::parseSettingsText(file), table);
}

TEST(SettingsText, EntriesTheFormatCannotHoldAreLeftOut) {
    const SettingsTable table = {{"ok", text("fine")},
                                 {"bad", text("a~b")},
                                 {"k=y", text("v")},
                                 {"g", SettingGroup{{"x", std::string("1:2")}, {"y", std::string("ok")}}}};
    std::vector<std::string> rejected;
    const std::string file = vl::formatSettings(table, &rejected);
    EXPECT_EQ(vl::parseSettingsText(file),
              (SettingsTable{{"ok", text("fine")}, {"g", SettingGroup{{"y", std::string("ok")}}}}));
    EXPECT_EQ(rejected, (std::vector<std::string>{"bad", "g:x", "k=y"}));
}

// Keys that only differ past the 14 digits a number is written with come out as one record,
// the one a load of the longer file would have kept (the larger key's, written last), so a
// second save of what was loaded writes the same text (found by fuzzing the loader).
TEST(SettingsText, KeysThatWriteAlikeGiveOneStableRecord) {
    const std::pair<const char*, const char*> cases[] = {
        {"33333333333333333=a~333333333333331e2=b~", "3.3333333333333e+16=a~"},
        {"1.000000000000012=y~1.00000000000001=x~", "1=y~"},
        {"g:33333333333333333=a~g:333333333333331e2=b~", "g:3.3333333333333e+16=a~"},
    };
    for (const auto& [content, expected] : cases) {
        const std::string first = vl::formatSettings(vl::parseSettingsText(content));
        EXPECT_EQ(first, expected) << content;
        EXPECT_EQ(vl::formatSettings(vl::parseSettingsText(first)), first) << content;
    }
}

TEST_F(SettingsFiles, FirstStartCreatesTheFourDefaultRecords) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    EXPECT_EQ(settings.fileContent(), std::nullopt);
    EXPECT_EQ(settings.loadSettings(), std::nullopt);
    EXPECT_EQ(m_console.lines(), std::vector<std::string>{"No data to load yet."});
    ASSERT_TRUE(settings.saveSettings());
    const auto content = settings.fileContent();
    ASSERT_TRUE(content);
    EXPECT_EQ(content->size(), std::string("FirstPlay=0~AppResumes=SplashScreen~DirectionStep=Step0~"
                                           "whatDevice=Android~")
                                   .size());
    EXPECT_EQ(vl::parseSettingsText(*content), (SettingsTable{{"FirstPlay", 0.0},
                                                              {"AppResumes", text("SplashScreen")},
                                                              {"DirectionStep", text("Step0")},
                                                              {"whatDevice", text("Android")}}));
    EXPECT_TRUE(leftovers().empty());
    EXPECT_EQ(m_console.lines().size(), 1u);
}

TEST_F(SettingsFiles, SavedFileOverridesDefaultsAndSavesBackUnchanged) {
    const std::string saved = "FirstPlay=1~AppResumes=Spine~DirectionStep=Step8~whatDevice=Android~";
    writeFile(saved);
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    settings.applyDefaults({{"Extra", "kept"}});
    ASSERT_TRUE(settings.loadSettings());
    EXPECT_EQ(settings.readLiveValue("FirstPlay"), SettingValue(1.0));
    EXPECT_EQ(settings.readLiveValue("AppResumes"), text("Spine"));
    EXPECT_EQ(settings.readLiveValue("DirectionStep"), text("Step8"));
    EXPECT_EQ(settings.readLiveValue("Extra"), text("kept"));  // not in the file: default stays
    EXPECT_EQ(settings.readLiveValue("Nothing"), std::nullopt);

    // Loading the same file again changes nothing.
    const SettingsTable settingsBefore = settings.settingsTable();
    const SettingsTable liveBefore = settings.liveValues();
    ASSERT_TRUE(settings.loadSettings());
    EXPECT_EQ(settings.settingsTable(), settingsBefore);
    EXPECT_EQ(settings.liveValues(), liveBefore);

    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(vl::parseSettingsText(*settings.fileContent()), vl::parseSettingsText(saved + "Extra=kept~"));
    EXPECT_TRUE(m_console.lines().empty());
}

TEST_F(SettingsFiles, EmptyFileLoadsAsNoEntriesWithoutNotice) {
    writeFile("");
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    EXPECT_EQ(settings.loadSettings(), SettingsTable{});
    EXPECT_TRUE(m_console.lines().empty());
    EXPECT_EQ(settings.readLiveValue("DirectionStep"), text("Step0"));
}

TEST_F(SettingsFiles, UnreadableOrOversizedFileLeavesTheDefaults) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    const SettingsTable defaults = settings.settingsTable();

    // A file that is really a directory cannot be opened.
    fs::create_directory(m_dir / "data.txt");
    EXPECT_EQ(settings.loadSettings(), std::nullopt);
    EXPECT_EQ(m_console.lines(), std::vector<std::string>{"No data to load yet."});
    fs::remove(m_dir / "data.txt");

    // A huge file is damaged: nothing from it is taken.
    m_console.clear();
    writeFile("FirstPlay=1~" + std::string(vl::Settings::kMaxFileBytes, 'x'));
    EXPECT_EQ(settings.loadSettings(), SettingsTable{});
    EXPECT_EQ(m_console.lines().size(), 1u);
    EXPECT_EQ(settings.settingsTable(), defaults);
    EXPECT_EQ(settings.liveValues(), defaults);
}

TEST_F(SettingsFiles, FirstPlayKindOfValueFollowsHowItWasWritten) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    // After the defaults both tables hold the text, and it reads as the number 0.
    EXPECT_EQ(settings.settingsTable().at("FirstPlay"), text("0"));
    EXPECT_EQ(settings.liveValues().at("FirstPlay"), text("0"));
    EXPECT_EQ(settings.readLiveValue("FirstPlay"), SettingValue(0.0));
    EXPECT_EQ(settings.liveValues().at("FirstPlay"), text("0"));  // reading converts nothing stored
    settings.loadSettings();
    ASSERT_TRUE(settings.saveSettings());

    // setSetting with the text "1" and a save: the file says 1, the live value is still 0.
    settings.setSetting("FirstPlay", text("1"));
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(settings.settingsTable().at("FirstPlay"), text("1"));
    EXPECT_NE(settings.fileContent()->find("FirstPlay=1~"), std::string::npos);
    EXPECT_EQ(settings.readLiveValue("FirstPlay"), SettingValue(0.0));

    // The next load makes both the number 1.
    ASSERT_TRUE(settings.loadSettings());
    EXPECT_EQ(settings.settingsTable().at("FirstPlay"), SettingValue(1.0));
    EXPECT_EQ(settings.liveValues().at("FirstPlay"), SettingValue(1.0));
    EXPECT_EQ(vl::settingNumber(settings.readLiveValue("FirstPlay")), 1.0);
}

TEST_F(SettingsFiles, SetSettingReachesLiveValuesOnlyThroughSaveAndLoad) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    settings.setSetting("DirectionStep", text("Step3"));
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_EQ(settings.readLiveValue("DirectionStep"), text("Step0"));
    ASSERT_TRUE(settings.loadSettings());
    EXPECT_EQ(settings.readLiveValue("DirectionStep"), text("Step3"));
}

TEST_F(SettingsFiles, LiveOnlyValuesNeverReachTheFile) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    for (double y : {0.0, -35.5, 120.0}) {
        settings.writeLiveValue("DidMove", y);
        ASSERT_TRUE(settings.saveSettings());
        EXPECT_EQ(settings.readLiveValue("DidMove"), SettingValue(y));
    }
    EXPECT_EQ(settings.fileContent()->find("DidMove"), std::string::npos);
    EXPECT_EQ(settings.settingsTable().count("DidMove"), 0u);
}

TEST_F(SettingsFiles, SaveThatChangesNothingLeavesTheFileAlone) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults(kStartDefaults);
    ASSERT_TRUE(settings.saveSettings());
    struct stat before {};
    ASSERT_EQ(::stat((m_dir / "data.txt").c_str(), &before), 0);
    settings.writeLiveValue("DidMove", 12.0);
    ASSERT_TRUE(settings.saveSettings());
    struct stat after {};
    ASSERT_EQ(::stat((m_dir / "data.txt").c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);

    // A real change is written (as a new file renamed into place).
    settings.setSetting("AppResumes", text("Spine"));
    ASSERT_TRUE(settings.saveSettings());
    ASSERT_EQ(::stat((m_dir / "data.txt").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino);
    EXPECT_NE(settings.fileContent()->find("AppResumes=Spine~"), std::string::npos);
}

TEST_F(SettingsFiles, BooleanTextsAndWriteThroughOfLiveValues) {
    vl::Settings settings(m_dir, m_console);
    settings.applyDefaults({{"Sound", "true"}, {"Music", "false"}});
    EXPECT_EQ(settings.settingsTable().at("Sound"), SettingValue(true));
    EXPECT_EQ(settings.readLiveValue("Music"), SettingValue(false));
    ASSERT_TRUE(settings.saveSettings());
    EXPECT_NE(settings.fileContent()->find("Sound=true~"), std::string::npos);
    ASSERT_TRUE(settings.loadSettings());
    EXPECT_EQ(settings.readLiveValue("Sound"), SettingValue(true));

    // writeLiveValue updates a saved entry as well, with the same conversion.
    settings.writeLiveValue("Music", text("true"));
    EXPECT_EQ(settings.settingsTable().at("Music"), SettingValue(true));
    EXPECT_EQ(settings.liveValues().at("Music"), SettingValue(true));
}

TEST_F(SettingsFiles, FailedSaveKeepsTheOldFileAndSaysSo) {
    // The file's place is taken by a directory: the rename fails.
    fs::create_directory(m_dir / "data.txt");
    fs::create_directory(m_dir / "data.txt" / "inner");
    {
        vl::Settings settings(m_dir, m_console);
        settings.applyDefaults(kStartDefaults);
        EXPECT_FALSE(settings.saveSettings());
        ASSERT_EQ(m_console.lines().size(), 1u);
        EXPECT_NE(m_console.lines()[0].find("Could not save"), std::string::npos);
        EXPECT_TRUE(leftovers().empty());
        EXPECT_TRUE(fs::is_directory(m_dir / "data.txt" / "inner"));
    }
    fs::remove_all(m_dir / "data.txt");

    // The documents directory is gone and a file is in its place.
    m_console.clear();
    const fs::path notADirectory = m_dir / "plain-file";
    std::ofstream(notADirectory) << "x";
    {
        vl::Settings settings(notADirectory, m_console);
        settings.applyDefaults(kStartDefaults);
        EXPECT_FALSE(settings.saveSettings());
        EXPECT_EQ(m_console.lines().size(), 1u);
    }

    // Writing fails half way (file size limit, which binds root as well): the old file stays.
    const std::string old = "FirstPlay=1~AppResumes=Spine~";
    writeFile(old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        vl::RecordingConsole console;
        vl::Settings settings(m_dir, console);
        settings.applyDefaults({{"Big", std::string(4096, 'b')}});
        const bool saved = settings.saveSettings();
        ::_exit(!saved && console.lines().size() == 1 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save did not report its failure";
    vl::Settings reader(m_dir, m_console);
    EXPECT_EQ(reader.fileContent(), old);
    EXPECT_EQ(leftovers().size(), 1u);  // only "plain-file"
}

// A save killed at any moment leaves data.txt as one whole version, old or new.
TEST_F(SettingsFiles, KilledSaveNeverLeavesAHalfWrittenFile) {
    constexpr int kKeys = 40;
    auto versionTable = [](int version) {
        std::vector<std::pair<vl::SettingKey, SettingValue>> entries;
        for (int k = 0; k < kKeys; ++k) {
            entries.push_back({"key" + std::to_string(k), "v" + std::to_string(version) + std::string(100, 'p')});
        }
        return entries;
    };
    {
        vl::Settings settings(m_dir, m_console);
        settings.applyDefaults(versionTable(0));
        ASSERT_TRUE(settings.saveSettings());
    }

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> delayMicros(0, 4000);
    int newestVersionSeen = 0;
    for (int round = 1; round <= 40; ++round) {
        // The child says on `saved` when its first save is through. Every other round the kill
        // waits for that, so that kills land among later saves however slowly a loaded machine
        // (or the sanitizers) runs the first one; the others kill at any moment from the start.
        int saved[2];
        ASSERT_EQ(::pipe(saved), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(saved[0]);
            vl::RecordingConsole console;
            vl::Settings settings(m_dir, console);
            for (int version = round * 100000;; ++version) {
                settings.applyDefaults(versionTable(version));
                if (settings.saveSettings() && saved[1] >= 0) {
                    const char byte = 1;
                    if (::write(saved[1], &byte, 1) == 1) ::close(saved[1]);
                    saved[1] = -1;
                }
            }
        }
        ::close(saved[1]);
        if (round % 2 == 0) {
            pollfd ready{saved[0], POLLIN, 0};
            char byte = 0;
            const bool savedOne = ::poll(&ready, 1, 30000) == 1 && ::read(saved[0], &byte, 1) == 1;
            if (!savedOne) {
                ::kill(child, SIGKILL);
                ::waitpid(child, nullptr, 0);
            }
            ASSERT_TRUE(savedOne) << "round " << round << ": the child saved nothing";
        }
        ::close(saved[0]);
        ::usleep(static_cast<useconds_t>(delayMicros(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        vl::Settings reader(m_dir, m_console);
        const auto content = reader.fileContent();
        ASSERT_TRUE(content) << "round " << round;
        const SettingsTable table = vl::parseSettingsText(*content);
        ASSERT_EQ(table.size(), static_cast<std::size_t>(kKeys)) << "round " << round << ": " << *content;
        const SettingValue& first = table.begin()->second;
        for (const auto& [key, value] : table) ASSERT_EQ(value, first) << "round " << round;
        const std::string& firstText = std::get<std::string>(first);
        newestVersionSeen = std::max(newestVersionSeen, std::stoi(firstText.substr(1)));
    }
    // The children did get saves through, so the kills landed among real saves.
    EXPECT_GT(newestVersionSeen, 0);
    EXPECT_TRUE(m_console.lines().empty());
}

}  // namespace
