/*
 * Writes packs into the work directory, loads them with loadPack() and checks where their files
 * end up. The result of loadPack() is the number in the pack's header, or 0 after a failure. The
 * last argument picks the target: false extracts the files below the named folder of the write
 * directory, which must be mounted before they are found from the root, and true keeps them in
 * memory, where they answer for paths below that folder. The argument before it is true for packs
 * written with a key.
 */
#include "framework/crypt/Crypt.h"
#include "framework/crypt/CryptSettings.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include "ResourcesFixture.h"
#include "support/DataScrambler.h"
#include "support/PackWriter.h"

#include <gmock/gmock.h>
#include <physfs.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

namespace {

class ResourcePackTest : public ResourcesTest
{
protected:
    // The work directory is on the search path, so a saved pack can be loaded by its bare name.
    void saveWork(const std::string& name, const PackWriter& pack) { pack.save((m_work / name).string()); }
    std::string errorOf(const std::string& pack, const std::string& message)
    {
        return "Failed to extract tar '" + pack + "': " + message;
    }
};

TEST_F(ResourcePackTest, DataPackIsExtractedAndSearchedFirst)
{
    PackWriter pack(0x0307);
    // The 70000 bytes are more than a 16-bit size could count, and the empty file must still be
    // created.
    pack.folder("things")
        .file("a.txt", "from the pack")
        .file("empty.txt", "")
        .folder("sounds")
        .file("b.ogg", std::string(70000, '\x7f'));
    saveWork("Velmora.bin", pack);
    writeFile(m_work / "things" / "a.txt", "from the work dir");

    ASSERT_EQ(resources.loadPack("Velmora.bin", "data", false, false), 0x0307);
    EXPECT_EQ(readFile(writeDir() / "data/things/a.txt"), "from the pack");
    EXPECT_EQ(readFile(writeDir() / "data/sounds/b.ogg"), std::string(70000, '\x7f'));
    EXPECT_TRUE(fs::exists(writeDir() / "data/things/empty.txt"));

    // Extracting alone changes no search order: the work directory still answers. The pack's copy
    // wins once its folder is mounted in front.
    EXPECT_EQ(resources.readFileContents("/things/a.txt"), "from the work dir");
    ASSERT_TRUE(resources.addSearchPath(resources.getWriteDir() + "/data", true));
    EXPECT_EQ(resources.readFileContents("/things/a.txt"), "from the pack");
    EXPECT_EQ(resources.getSearchPaths().front(), resources.getWriteDir() + "/data");
    EXPECT_THAT(resources.getPackModules(), IsEmpty());
}

TEST_F(ResourcePackTest, ModulesPackAnswersFromMemoryAndDecryptsEachRead)
{
    PackWriter pack(0x0102, crypt_settings::fileKey());
    pack.folder("corelib")
        .file("corelib.qvmod", "Module\n  name: corelib\n")
        .file("init.lua", "print('hello')", 0xDEADBEEF)
        .folder("client_styles")
        .file("buttons.qvui", "Button < UIWidget")
        .file("notes.txt", std::string(33, 'n'));
    saveWork("Velmora.mod", pack);
    // This file is found before the pack is loaded and hidden afterwards: from then on the pack
    // alone answers for "/modules".
    writeFile(m_work / "modules" / "corelib" / "disk-only.lua", "from disk");
    EXPECT_EQ(resources.readFileContents("/modules/corelib/disk-only.lua"), "from disk");

    ASSERT_EQ(resources.loadPack("Velmora.mod", "modules", true, true), 0x0102);
    // With the pack gone from disk, the reads below have to be served from memory.
    fs::remove(m_work / "Velmora.mod");

    EXPECT_EQ(resources.readFileContents("/modules/corelib/init.lua"), "print('hello')");
    EXPECT_EQ(resources.readFileContents("/modules/client_styles/notes.txt"), std::string(33, 'n'));
    EXPECT_EQ(resources.openFile("/modules/corelib/init.lua")->getU8(), 'p');
    // A relative name is resolved against the script directory first and then looked up in the
    // pack like an absolute one.
    resources.setScriptDirProvider([] { return std::string("modules/corelib"); });
    EXPECT_EQ(resources.readFileContents("init.lua"), "print('hello')");
    resources.setScriptDirProvider(nullptr);
    // Stored encrypted: every read decrypts anew.
    EXPECT_NE(resources.getPackFile("/modules/corelib/init.lua"), "print('hello')");
    EXPECT_FALSE(resources.getPackFile("/modules/corelib/init.lua").empty());
    // getPackFile() takes the stored key as it is, leading slash included; it does not resolve
    // paths the way readFileContents() does.
    EXPECT_EQ(resources.getPackFile("modules/corelib/init.lua"), "");

    EXPECT_TRUE(resources.fileExists("/modules/corelib/init.lua"));
    EXPECT_FALSE(resources.fileExists("/modules/corelib/disk-only.lua"));
    try {
        resources.readFileContents("/modules/corelib/disk-only.lua");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "unable to open file '/modules/corelib/disk-only.lua': it is not a file of the pack");
    }
    EXPECT_THROW(resources.openFile("/modules/corelib/disk-only.lua"), stdext::exception);
    // Folders exist through the entries below them. A trailing slash is accepted, and a file does
    // not count as a folder.
    EXPECT_TRUE(resources.directoryExists("/modules/corelib"));
    EXPECT_TRUE(resources.directoryExists("/modules/"));
    EXPECT_FALSE(resources.directoryExists("/modules/corelib/init.lua"));
    EXPECT_FALSE(resources.directoryExists("/modules/missing"));
    // Size and hash differ here: a pack file reports no size, but its hash is taken over the
    // decrypted content.
    EXPECT_EQ(resources.getFileSize("/modules/corelib/init.lua"), -1);
    EXPECT_EQ(resources.getFileHash("/modules/corelib/init.lua"), g_crypt.xxh3Hash("print('hello')"));
    EXPECT_EQ(resources.getFileHash("/modules/corelib/disk-only.lua"), "");
    EXPECT_THAT(g_logger.history().back().line,
                HasSubstr("[Error] Unable to hash file '/modules/corelib/disk-only.lua': unable to open file"));

    EXPECT_THAT(resources.getPackModules(), ElementsAre("/modules/corelib/corelib.qvmod"));
    EXPECT_THAT(resources.getPackModuleFiles("client_styles"),
                ElementsAre("/modules/client_styles/buttons.qvui", "/modules/client_styles/notes.txt"));
    // Listings give bare names in sorted order: client_styles was written after corelib but comes
    // first.
    EXPECT_THAT(resources.listDirectoryFiles("/modules/"), ElementsAre("client_styles", "corelib"));
    EXPECT_THAT(resources.listDirectoryFiles("/modules/corelib"), ElementsAre("corelib.qvmod", "init.lua"));
}

TEST_F(ResourcePackTest, EntryThatDoesNotDecryptReadsAsEmpty)
{
    PackWriter pack(1, crypt_settings::fileKey());
    pack.folder("m").file("good.lua", "ok");
    // An entry too short to hold the IV and length header cannot be decrypted.
    PackWriter broken = pack;
    // A file record by hand: type 0, the name's length 7, the name, four zero bytes, the size 4
    // and four bytes of data. The name is a literal of its own because its first letters are hex
    // digits and would be read as part of the \x07 escape.
    broken.raw(std::string("\x00\x07", 2) + "bad.lua" + std::string(4, '\0') + std::string("\x04\0\0\0", 4) + "QUJD");
    saveWork("Velmora.mod", broken);
    ASSERT_EQ(resources.loadPack("Velmora.mod", "modules", true, true), 1);
    EXPECT_EQ(resources.readFileContents("/modules/m/good.lua"), "ok");
    // The damage stays with the entry: loading succeeds, its neighbour reads normally and the bad
    // one comes back empty, without an exception.
    EXPECT_EQ(resources.readFileContents("/modules/m/bad.lua"), "");
}

TEST_F(ResourcePackTest, DamagedAndUnusualPacks)
{
    struct Case
    {
        const char* name;
        std::string bytes; ///< before scrambling
        uint16_t result;
        std::string error; ///< the exception text in the Error message; empty when none
        std::vector<std::string> entries;
    };
    // Reading stops at the first broken record and keeps the entries before it: in "size beyond
    // the data" the result is 0, yet /mem/f/a can still be read. A file ahead of the first folder
    // gets an empty folder name, hence the two slashes in /mem//top.
    const Case cases[] = {
        {"header only", PackWriter(0x0A0B).plain(), 0x0A0B, "", {}},
        {"empty file", "", 0, "in file '/p.pack': read failed", {}},
        {"type 2 record", PackWriter(5).folder("f").record(2, "ignored").file("a", "A").plain(), 5, "", {"/mem/f/a"}},
        {"size beyond the data",
         PackWriter(5).folder("f").file("a", "A").plain() +
             std::string("\x00\x01"
                         "b",
                         3) +
             std::string("\xff\0\0\0", 4) + "short",
         0,
         "in file '/p.pack': read failed",
         {"/mem/f/a"}},
        {"huge size",
         PackWriter(5).plain() +
             std::string("\x00\x01"
                         "b",
                         3) +
             std::string("\xff\xff\xff\xff", 4),
         0,
         "in file '/p.pack': read failed",
         {}},
        {"name beyond the data",
         PackWriter(5).plain() + std::string("\x01\x09"
                                             "abc",
                                             5),
         0,
         "in file '/p.pack': read failed",
         {}},
        {"file before any folder", PackWriter(5).file("top", "T").plain(), 5, "", {"/mem//top"}},
        {"later entry replaces", PackWriter(5).folder("f").file("a", "1").file("a", "2").plain(), 5, "", {"/mem/f/a"}},
    };
    for (const Case& c : cases) {
        // A new manager per case, so entries of an earlier pack cannot answer. It finds "/p.pack"
        // because PhysFS keeps its mounts for the whole process, and the fixture has mounted the
        // work directory.
        ResourceManager fresh;
        writeFile(m_work / "p.pack", scrambleDataFile(c.bytes));
        const std::size_t logSize = g_logger.history().size();
        EXPECT_EQ(fresh.loadPack("/p.pack", "mem", false, true), c.result) << c.name;
        if (c.error.empty()) {
            EXPECT_EQ(g_logger.history().size(), logSize) << c.name;
        } else {
            EXPECT_TRUE(logged(Fw::LogError, errorOf("/p.pack", c.error))) << c.name;
        }
        std::vector<std::string> entries;
        // Drops expected paths that have no content; a lost entry makes the list shorter and the
        // comparison below fails.
        for (const std::string& entry : c.entries)
            if (!fresh.getPackFile(entry).empty())
                entries.push_back(entry);
        EXPECT_EQ(entries, c.entries) << c.name;
        if (std::string(c.name) == "later entry replaces") {
            EXPECT_EQ(fresh.getPackFile("/mem/f/a"), "2");
        }
    }
}

TEST_F(ResourcePackTest, ExtractingEdgeCases)
{
    PackWriter headerOnly(9);
    saveWork("header.pack", headerOnly);
    EXPECT_EQ(resources.loadPack("header.pack", "only", false, false), 9);
    EXPECT_TRUE(fs::is_directory(writeDir() / "only"));

    PackWriter topLevel(9);
    topLevel.file("top.txt", "T").folder("f").file("in.txt", "I");
    saveWork("top.pack", topLevel);
    EXPECT_EQ(resources.loadPack("top.pack", "dest", false, false), 9);
    EXPECT_EQ(readFile(writeDir() / "dest" / "top.txt"), "T");
    EXPECT_EQ(readFile(writeDir() / "dest" / "f" / "in.txt"), "I");

    EXPECT_EQ(resources.loadPack("missing.pack", "dest", false, false), 0);
    EXPECT_TRUE(
        logged(Fw::LogError, "Failed to extract tar 'missing.pack': unable to open file '/missing.pack': not found"));

    // A hostile pack cannot climb out of its destination: the write directory refuses ".." parts.
    PackWriter hostile(9);
    hostile.folder("..").file("escaped.txt", "x");
    saveWork("hostile.pack", hostile);
    EXPECT_EQ(resources.loadPack("hostile.pack", "dest", false, false), 0);
    PackWriter hostileName(9);
    hostileName.folder("f").file("../../escaped.txt", "x");
    saveWork("hostile2.pack", hostileName);
    EXPECT_EQ(resources.loadPack("hostile2.pack", "dest", false, false), 0);
    // dest/../escaped.txt and dest/f/../../escaped.txt both lead to this path.
    EXPECT_FALSE(fs::exists(writeDir() / "escaped.txt"));
    EXPECT_FALSE(fs::exists(m_home / "escaped.txt"));
}

TEST_F(ResourcePackTest, RemovingTheOldDataFolderLeavesNothingMounted)
{
    // Files at three depths, so the folder has to be emptied from the bottom up before it can be
    // removed.
    writeFile(writeDir() / "data" / "things" / "old.txt", "old");
    writeFile(writeDir() / "data" / "things" / "deeper" / "older.txt", "older");
    writeFile(writeDir() / "data" / "top.txt", "top");

    EXPECT_TRUE(resources.deleteDirectory("data"));
    EXPECT_FALSE(fs::exists(writeDir() / "data"));
    // Looks for the text "data" anywhere in a path, so the test directories' own names must not
    // contain it.
    for (const std::string& path : resources.getSearchPaths())
        EXPECT_EQ(path.find("data"), std::string::npos) << path;

    PackWriter pack(1);
    pack.folder("things").file("new.txt", "new");
    saveWork("Velmora.bin", pack);
    ASSERT_EQ(resources.loadPack("Velmora.bin", "data", false, false), 1);
    ASSERT_TRUE(resources.addSearchPath(resources.getWriteDir() + "/data", true));
    EXPECT_EQ(resources.readFileContents("/things/new.txt"), "new");
    // Had "data/things" stayed mounted at the root, its files would answer for "/new.txt".
    EXPECT_FALSE(resources.fileExists("/new.txt"));
    EXPECT_FALSE(resources.fileExists("/things/old.txt"));
}

} // namespace
