/*
 * Checks how a feed file is opened for writing inside a directory, using real files in scratch
 * directories. Each result carries a descriptor and an error text; the tests judge by the
 * descriptor first, then by the mode and content left on disk. The link cases also check that the
 * target outside stays untouched.
 */
#include "platform/services/feed_file.h"

#include "support/scratch_dir.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// lstat looks at the entry itself, so a link would not be followed to its target. The mask drops
// the file type and keeps the permission, set-id and sticky bits.
mode_t modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

TEST(FeedFile, CreatesAPrivateFileAndEmptiesAnOldOne) {
    vl::test::ScratchDir dir("vl-feedfile-test");
    {
        auto f = vl::openFeedFile(dir.path(), "FindChiroList_IL.rss");
        ASSERT_TRUE(f.fd.valid()) << f.error;
        ASSERT_EQ(::write(f.fd.get(), "new", 3), 3);
        EXPECT_EQ(::fcntl(f.fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    }
    EXPECT_EQ(modeOf(dir / "FindChiroList_IL.rss"), 0600u);
    EXPECT_EQ(dir.read("FindChiroList_IL.rss"), "new");

    // Nothing is written after the second open, so the empty content must come from the open
    // itself. The mode must also drop from 0644 to 0600, and the mode given to open(2) applies
    // only to files it creates.
    dir.write("FindChiroList_KY.rss", "an older, longer download");
    ::chmod((dir / "FindChiroList_KY.rss").c_str(), 0644);
    {
        auto f = vl::openFeedFile(dir.path(), "FindChiroList_KY.rss");
        ASSERT_TRUE(f.fd.valid()) << f.error;
    }
    EXPECT_EQ(dir.read("FindChiroList_KY.rss"), "");
    EXPECT_EQ(modeOf(dir / "FindChiroList_KY.rss"), 0600u);
}

TEST(FeedFile, RefusesALinkOrAnythingButAPlainFile) {
    vl::test::ScratchDir dir("vl-feedfile-test");
    vl::test::ScratchDir elsewhere("vl-feedfile-victim");
    elsewhere.write("precious.txt", "keep me");

    fs::create_symlink(elsewhere / "precious.txt", dir / "FindChiroList_TX.rss");
    auto linked = vl::openFeedFile(dir.path(), "FindChiroList_TX.rss");
    EXPECT_FALSE(linked.fd.valid());
    EXPECT_FALSE(linked.error.empty());
    EXPECT_EQ(elsewhere.read("precious.txt"), "keep me");

    // A creating open that followed this link would make the missing target, so its absence is
    // checked too.
    fs::create_symlink(elsewhere / "not-there-yet", dir / "dangling.rss");
    EXPECT_FALSE(vl::openFeedFile(dir.path(), "dangling.rss").fd.valid());
    EXPECT_FALSE(fs::exists(elsewhere / "not-there-yet"));

    ASSERT_EQ(::mkfifo((dir / "fifo.rss").c_str(), 0600), 0);
    EXPECT_FALSE(vl::openFeedFile(dir.path(), "fifo.rss").fd.valid());  // and does not block
    fs::create_directory(dir / "sub.rss");
    EXPECT_FALSE(vl::openFeedFile(dir.path(), "sub.rss").fd.valid());

    EXPECT_FALSE(vl::openFeedFile(dir / "missing", "a.rss").fd.valid());
}

TEST(FeedFile, NameMustBeAPlainFileName) {
    vl::test::ScratchDir dir("vl-feedfile-test");
    // The directory exists so that "sub/inner.rss" would be a usable path if the separator were
    // let through.
    fs::create_directory(dir / "sub");
    for (const char* bad : {"", ".", "..", "../escape.rss", "sub/inner.rss", "/etc/passwd", "a\nb", "caf\xC3\xA9"}) {
        auto f = vl::openFeedFile(dir.path(), bad);
        EXPECT_FALSE(f.fd.valid()) << bad;
        EXPECT_FALSE(vl::isPlainFileName(bad)) << bad;
    }
    EXPECT_FALSE(fs::exists(dir / "sub" / "inner.rss"));
    EXPECT_TRUE(vl::isPlainFileName(".hidden-but-plain"));
    EXPECT_TRUE(vl::isPlainFileName("FindChiroList_IL.rss"));
}

}  // namespace
