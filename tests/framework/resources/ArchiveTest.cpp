/*
 * Tests directory listing, bulk file changes and archive extraction on real files in a temporary
 * directory. One fixture builds a small tree for the listing and renaming cases; the other
 * prepares an archive path, a destination and a neighbouring folder that must stay unchanged.
 * Archives are written on the spot, extracted, and judged by the return value, the files on disk
 * and, for several failures, the logged message.
 */
#include "framework/resources/ResourceManager.h"

#include "ResourcesFixture.h"
#include "support/TarGzWriter.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;

namespace {

class ResourceListingTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first because the tree is built under the temporary directory that
        // the base class provides.
        ResourcesTest::SetUp();
        m_tree = m_temp.path() / "tree";
        writeFile(m_tree / "same.txt", "1");
        writeFile(m_tree / "sub" / "same.txt", "2");
        writeFile(m_tree / "sub" / "deep" / "other.txt", "3");
    }
    fs::path m_tree;
};

TEST_F(ResourceListingTest, OperatingSystemListings)
{
    const std::string tree = m_tree.string();
    // Both files called `same.txt` are expected, so equal bare names from different folders are
    // not merged. `sub` itself is missing because its contents were listed in its place.
    EXPECT_THAT(resources.getDirectoryFiles(tree, true, true, false),
                UnorderedElementsAre("same.txt", "same.txt", "other.txt"));
    // Without descending, `sub` is an entry like a file.
    EXPECT_THAT(resources.getDirectoryFiles(tree, true, false, false), UnorderedElementsAre("same.txt", "sub"));
    EXPECT_THAT(resources.getDirectoryFiles(tree, false, true, true),
                UnorderedElementsAre(tree + "/same.txt", tree + "/sub", tree + "/sub/same.txt", tree + "/sub/deep",
                                     tree + "/sub/deep/other.txt"));
    // Contents come before their folder.
    const auto full = resources.getDirectoryFiles(tree, false, true, true);
    EXPECT_LT(std::find(full.begin(), full.end(), tree + "/sub/deep/other.txt") - full.begin(),
              std::find(full.begin(), full.end(), tree + "/sub/deep") - full.begin());
    // Each listed directory is mounted at the front.
    EXPECT_EQ(resources.getSearchPaths().front(), tree + "/sub/deep");
    // The file lies at `sub/deep/other.txt` on disk, yet it is found at the virtual root because
    // listing mounted its folder.
    EXPECT_TRUE(resources.fileExists("/other.txt"));

    const std::size_t mounted = resources.getSearchPaths().size();
    // A missing directory yields an empty list and must not be mounted, so the number of search
    // paths stays as it was.
    EXPECT_THAT(resources.getDirectoryFiles(tree + "/missing", true, true, true), IsEmpty());
    EXPECT_EQ(resources.getSearchPaths().size(), mounted);
}

TEST_F(ResourceListingTest, VirtualListingsMergeEveryMount)
{
    writeFile(m_work / "shared" / "b.txt", "work");
    writeFile(writeDir() / "shared" / "a.txt", "write");
    writeFile(writeDir() / "shared" / "b.txt", "write");
    // `b.txt` exists in both mounts but is listed once. ElementsAre also fixes the order, unlike
    // the unordered matcher used for the disk listings.
    EXPECT_THAT(resources.listDirectoryFiles("/shared"), ElementsAre("a.txt", "b.txt"));
    EXPECT_THAT(resources.listDirectoryFiles("/shared/"), ElementsAre("a.txt", "b.txt"));
    EXPECT_THAT(resources.listDirectoryFiles("/nobody"), IsEmpty());
}

TEST_F(ResourceListingTest, RemoveAndRenameByEnding)
{
    const std::string tree = m_tree.string();
    writeFile(m_tree / "velmora.exe.old", "x");
    writeFile(m_tree / "velmora.exe.old.txt", "x");
    writeFile(m_tree / "sub" / "nested.exe.old", "x");
    // The whole name must end in `.exe.old`, so `velmora.exe.old.txt` stays. The nested file stays
    // too, because subfolders are not searched.
    resources.removeFilesByExt(tree, ".exe.old");
    EXPECT_FALSE(fs::exists(m_tree / "velmora.exe.old"));
    EXPECT_TRUE(fs::exists(m_tree / "velmora.exe.old.txt"));
    EXPECT_TRUE(fs::exists(m_tree / "sub" / "nested.exe.old"));

    writeFile(m_tree / "a.tmp.tmp", "x");
    writeFile(m_tree / "b.tmp.txt", "x");
    // The ending decides whether a file is renamed, but then each occurrence is replaced:
    // `a.tmp.tmp` becomes `a.bak.bak`, while `b.tmp.txt` does not end in `.tmp` and keeps its
    // name.
    resources.renameFilesByExt(tree, ".tmp", ".bak");
    EXPECT_TRUE(fs::exists(m_tree / "a.bak.bak"));
    EXPECT_TRUE(fs::exists(m_tree / "b.tmp.txt"));
}

TEST_F(ResourceListingTest, DeleteDirectoryEmptiesAndRemovesTheFolder)
{
    writeFile(writeDir() / "data" / "x" / "y" / "z.txt", "z");
    writeFile(writeDir() / "data" / "top.txt", "t");
    fs::create_directories(writeDir() / "data" / "empty");
    // The path is relative to the write directory. Nested files and an empty folder are present
    // because a plain directory removal fails on a folder that still has contents.
    EXPECT_TRUE(resources.deleteDirectory("data"));
    EXPECT_FALSE(fs::exists(writeDir() / "data"));
    // The folder is gone by now, so a second call reports false.
    EXPECT_FALSE(resources.deleteDirectory("data"));
}

class ResourceArchiveTest : public ResourcesTest
{
protected:
    void SetUp() override
    {
        ResourcesTest::SetUp();
        m_archive = (m_temp.path() / "archive.tar.gz").string();
        m_outside = m_temp.path() / "outside";
        m_destination = m_temp.path() / "dest";
        // Known text in a file beside the destination, so that overwriting it can be noticed.
        writeFile(m_outside / "target.txt", "untouched");
    }

    /// True when nothing beside the destination changed.
    void expectOutsideUntouched()
    {
        EXPECT_EQ(readFile(m_outside / "target.txt"), "untouched");
        // Counting the entries catches a new file dropped beside `target.txt`, which the text
        // comparison would miss.
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(m_outside))
            ++count;
        EXPECT_EQ(count, 1u);
        // From the destination, `../escaped.txt` leads to the temporary directory, so this is
        // where such an entry would land.
        EXPECT_FALSE(fs::exists(m_temp.path() / "escaped.txt"));
    }

    std::string m_archive;
    fs::path m_outside;
    fs::path m_destination;
};

TEST_F(ResourceArchiveTest, ExtractsIntoAnAbsoluteDestination)
{
    {
        // The inner block destroys the writer before extraction begins, so the archive is not read
        // while its writer still exists.
        TarGzWriter writer(m_archive);
        // `top.txt` comes before the hard link to it, since a hard link can be made only to a file
        // that already exists. The symlink target is relative to the link's own folder, so
        // `../top.txt` from `folder` leads to the same file.
        writer.directory("folder/")
            .directory("folder/empty/")
            .file("folder/empty.txt", "")
            .file("folder/data.bin", std::string(100000, 'd'))
            .file("top.txt", "top")
            .hardlink("folder/linked.txt", "top.txt")
            .symlink("folder/link", "../top.txt");
    }
    ASSERT_TRUE(m_destination.is_absolute());
    ASSERT_TRUE(resources.extractArchive(m_archive, m_destination.string()));
    EXPECT_TRUE(fs::is_directory(m_destination / "folder" / "empty"));
    EXPECT_EQ(fs::file_size(m_destination / "folder" / "empty.txt"), 0u);
    EXPECT_EQ(readFile(m_destination / "folder" / "data.bin"), std::string(100000, 'd'));
    EXPECT_EQ(readFile(m_destination / "folder" / "linked.txt"), "top");
    EXPECT_EQ(readFile(m_destination / "folder" / "link"), "top");

    // Trailing separators on the destination change nothing.
    const fs::path again = m_temp.path() / "again";
    ASSERT_TRUE(resources.extractArchive(m_archive, again.string() + "///"));
    EXPECT_EQ(readFile(again / "top.txt"), "top");

    // A relative destination is taken from the current directory.
    ASSERT_TRUE(resources.extractArchive(m_archive, "relative"));
    EXPECT_EQ(readFile(m_work / "relative" / "top.txt"), "top");
}

TEST_F(ResourceArchiveTest, HostileEntriesWriteNothingOutsideTheDestination)
{
    const std::string outside = m_outside.string();
    struct Case
    {
        const char* name;
        // Adds the entries of this case to a fresh archive.
        std::function<void(TarGzWriter&)> entries;
        const char* refused; ///< the entry named in the failure message
    };
    // In the symlink case the refused entry is `link/target.txt`, so creating the link is not what
    // fails but writing through it. For hard links the message names the link, not its target.
    // `a/../../escaped.txt` steps back out of `a` and then once more, ending beside the
    // destination.
    const Case cases[] = {
        {"dot-dot", [](TarGzWriter& w) { w.file("ok.txt", "ok").file("../escaped.txt", "x"); }, "../escaped.txt"},
        {"inner dot-dot", [](TarGzWriter& w) { w.file("a/../../escaped.txt", "x"); }, "a/../../escaped.txt"},
        {"absolute", [&](TarGzWriter& w) { w.file(outside + "/target.txt", "x"); }, nullptr},
        {"write through a symlink", [&](TarGzWriter& w) { w.symlink("link", outside).file("link/target.txt", "x"); },
         "link/target.txt"},
        {"hard link out", [&](TarGzWriter& w) { w.hardlink("hl", outside + "/target.txt"); }, "hl"},
        {"hard link up", [](TarGzWriter& w) { w.hardlink("hl", "../outside/target.txt"); }, "hl"},
    };
    for (const Case& c : cases) {
        // Each case starts without a destination, so a link left by an earlier one cannot
        // influence the next. `remove_all` deletes a symlink itself and does not follow it, which
        // keeps the outside folder intact.
        fs::remove_all(m_destination);
        {
            TarGzWriter writer(m_archive);
            c.entries(writer);
        }
        EXPECT_FALSE(resources.extractArchive(m_archive, m_destination.string())) << c.name;
        // The absolute entry's name contains the temporary path, known only at run time, so its
        // null in the table is filled in here.
        const std::string refused = c.refused ? c.refused : outside + "/target.txt";
        EXPECT_TRUE(logged(Fw::LogInfo, "Failed to write archive header for '" + m_archive + "': " + refused))
            << c.name;
        expectOutsideUntouched();
    }
}

TEST_F(ResourceArchiveTest, DamagedOrMissingArchives)
{
    EXPECT_FALSE(resources.extractArchive((m_temp.path() / "missing.tar.gz").string(), m_destination.string()));
    EXPECT_TRUE(logged(Fw::LogInfo,
                       "Failed to open archive '" + (m_temp.path() / "missing.tar.gz").string() + "' for reading"));

    writeFile(m_archive, "this is not an archive at all, only text");
    EXPECT_FALSE(resources.extractArchive(m_archive, m_destination.string()));

    // Noise hardly compresses, so the archive stays near 200000 bytes and half of it ends well
    // inside the file's data. A run of equal bytes would shrink to almost nothing and leave the
    // cut in a less certain place.
    std::string noise(200000, '\0');
    uint32_t state = 12345;
    for (char& byte : noise) {
        // Unsigned arithmetic wraps by definition, and the fixed start value gives the same bytes
        // on each run. The top byte is used because the low bits of such a generator repeat after
        // short periods.
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 24);
    }
    {
        TarGzWriter writer(m_archive);
        writer.file("big.bin", noise);
    }
    const std::string whole = readFile(m_archive);
    writeFile(m_archive, whole.substr(0, whole.size() / 2));
    EXPECT_FALSE(resources.extractArchive(m_archive, m_destination.string()));
    // The entry's header survives the cut, so the failure is reported for copying the data rather
    // than for opening the archive.
    EXPECT_TRUE(logged(Fw::LogInfo, "Failed to copy archive data from '" + m_archive + "'"));
}

} // namespace
