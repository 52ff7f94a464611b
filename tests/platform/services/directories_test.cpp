/*
 * Checks where vl::Directories puts an app's documents, caches and temporary folders, and that it
 * throws when one cannot be made. The fixture redirects the environment into a scratch root, and
 * the tests adjust the variables before they construct a Directories, so its paths resolve there.
 * Inner scopes end an object's life early, which lets a test look at what remains on disk or start
 * again with other settings.
 */
#include "platform/services/directories.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>

namespace {

namespace fs = std::filesystem;

// Points HOME, the XDG variables and TMPDIR into a fresh directory for one test and puts the
// process environment back afterwards.
class DirectoriesEnv : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the six X's in the string's own buffer, so afterwards pattern holds the
        // real path.
        std::string pattern = (fs::temp_directory_path() / "vl-dirs-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
            const char* value = std::getenv(name);
            // An unset variable is kept as nullopt, distinct from one set to an empty string, so
            // that TearDown unsets it again.
            m_saved[name] = value ? std::optional<std::string>(value) : std::nullopt;
        }
        // Only tmp is made here; home stays missing, so the default paths need their whole chain
        // of parents created.
        fs::create_directory(m_root / "tmp");
        set("HOME", m_root / "home");
        set("TMPDIR", m_root / "tmp");
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_CACHE_HOME");
    }
    void TearDown() override {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    static void set(const char* name, const fs::path& value) { ::setenv(name, value.c_str(), 1); }

    fs::path m_root;
    std::map<std::string, std::optional<std::string>> m_saved;
};

TEST_F(DirectoriesEnv, DefaultsUnderHomeAndPrivateTemporary) {
    fs::path temporary;
    {
        vl::Directories dirs("vertaline");
        EXPECT_EQ(dirs.documents(), m_root / "home/.local/share/vertaline");
        EXPECT_EQ(dirs.caches(), m_root / "home/.cache/vertaline");
        EXPECT_TRUE(fs::is_directory(dirs.documents()));
        EXPECT_TRUE(fs::is_directory(dirs.caches()));

        temporary = dirs.temporary();
        EXPECT_EQ(temporary.parent_path(), m_root / "tmp");
        struct stat info {};
        ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        // The mask keeps the setuid, setgid and sticky bits too, so nothing but plain owner-only
        // access passes.
        EXPECT_EQ(info.st_mode & 07777, 0700u);

        // Each run gets its own directory.
        vl::Directories other("vertaline");
        EXPECT_NE(other.temporary(), temporary);

        // With a file inside a subfolder, the clean-up has to be recursive: rmdir fails on a
        // directory that is not empty.
        fs::create_directory(temporary / "sub");
        std::ofstream(temporary / "sub" / "FindChiroList_KY.rss") << "feed";
        std::ofstream(temporary / "file") << "x";
    }
    EXPECT_FALSE(fs::exists(temporary));
    EXPECT_TRUE(fs::is_empty(m_root / "tmp"));
    // Documents outlive the run.
    EXPECT_TRUE(fs::is_directory(m_root / "home/.local/share/vertaline"));
}

TEST_F(DirectoriesEnv, XdgVariablesAndExplicitDocuments) {
    set("XDG_DATA_HOME", m_root / "data");
    set("XDG_CACHE_HOME", m_root / "cache");
    {
        vl::Directories dirs("vertaline");
        EXPECT_EQ(dirs.documents(), m_root / "data/vertaline");
        EXPECT_EQ(dirs.caches(), m_root / "cache/vertaline");
        EXPECT_TRUE(fs::is_directory(dirs.documents()));
    }
    {
        // The folders are named after the app that runs, not fixed by the platform.
        vl::Directories dirs("otherapp");
        EXPECT_EQ(dirs.documents(), m_root / "data/otherapp");
        EXPECT_EQ(dirs.caches(), m_root / "cache/otherapp");
        EXPECT_EQ(dirs.temporary().filename().string().rfind("otherapp-", 0), 0u);
    }
    {
        // XDG_DATA_HOME is still set, so this shows that the explicit path wins, and that no app
        // name is appended to it.
        vl::Directories dirs("vertaline", m_root / "given/deeper");
        EXPECT_EQ(dirs.documents(), m_root / "given/deeper");
        EXPECT_TRUE(fs::is_directory(dirs.documents()));
    }
    // Relative XDG values are ignored.
    ::setenv("XDG_DATA_HOME", "relative/data", 1);
    vl::Directories dirs("vertaline");
    EXPECT_EQ(dirs.documents(), m_root / "home/.local/share/vertaline");
}

TEST_F(DirectoriesEnv, DirectoryThatCannotBeMadeIsAClearError) {
    // A regular file where a parent directory is needed makes creation fail whatever the user's
    // permissions, even for root.
    std::ofstream(m_root / "afile") << "x";
    set("XDG_DATA_HOME", m_root / "afile");
    try {
        vl::Directories dirs("vertaline");
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find((m_root / "afile").string()), std::string::npos) << error.what();
        EXPECT_NE(std::string(error.what()).find("documents"), std::string::npos) << error.what();
    }
    ::unsetenv("XDG_DATA_HOME");
    set("TMPDIR", m_root / "no-such-dir");
    // With XDG_DATA_HOME unset again the documents folder can be made under home, which leaves the
    // missing TMPDIR as the cause of the throw.
    EXPECT_THROW(vl::Directories dirs("vertaline"), std::runtime_error);
}

}  // namespace
