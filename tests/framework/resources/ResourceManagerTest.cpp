/*
 * Exercises ResourceManager against real directories: finding the work directory, mounting search
 * paths, resolving names and reading, replacing, moving and quarantining files. Reads go through
 * the PhysFS search path, in which the work directory comes before the write directory; changes go
 * to the write directory. Most tests build on the fixture's home, work and write directories,
 * while the search for the work directory runs in child processes, because it depends on the
 * program's location and current directory. Failures take two forms: calls that throw, and calls
 * that return a failure value, several of which also log the reason.
 */
#include "framework/resources/ResourceManager.h"
#include "framework/util/exception.h"

#include "ResourcesFixture.h"
#include "support/ChildProcess.h"
#include "support/DataScrambler.h"
#include "support/Failure.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <gmock/gmock.h>
#include <physfs.h>
#include <thread>

using ::testing::ElementsAre;
using ::testing::MatchesRegex;

namespace {

// Asks PhysFS itself, so that its mounts can be compared with what the manager reports. The list
// ends in a null pointer and belongs to the caller: the strings are copied before
// PHYSFS_freeList() releases them.
std::vector<std::string> physfsSearchPath()
{
    std::vector<std::string> paths;
    char** list = PHYSFS_getSearchPath();
    for (char** path = list; *path; ++path)
        paths.emplace_back(*path);
    PHYSFS_freeList(list);
    return paths;
}

/// Run by the copies of this program that WorkDirIsFoundInEachCandidate starts; skipped otherwise.
TEST(ResourceManagerChild, DISABLED_ReportWorkDir)
{
    // Guards against a run of the disabled tests by hand: --gtest_also_run_disabled_tests alone is
    // not enough to get past here.
    if (!std::getenv("VELMORA_TEST_REPORT_WORK_DIR"))
        GTEST_SKIP() << "only run as a child of WorkDirIsFoundInEachCandidate";
    ResourceManager resources;
    resources.init(g_platform.getProgramFile(), "velmora");
    const bool found = resources.discoverWorkDir("Velmora.spr");
    // The parent searches its child's output for this exact text, so both places have to change
    // together.
    std::printf("found=%d workdir=%s mounts=%zu\n", found, resources.getWorkDir().c_str(), physfsSearchPath().size());
    std::fflush(stdout);
    resources.terminate();
}

TEST(ResourceManagerWorkDirTest, WorkDirIsFoundInEachCandidate)
{
    TempDir temp;
    // Resolves symbolic links in the temporary path, so that it equals the path the child reports
    // for itself.
    const fs::path root = fs::canonical(temp.path());
    const fs::path program = root / "bin" / "program";
    fs::create_directories(root / "bin");
    fs::create_directories(root / "cwd");
    fs::copy_file(g_platform.getProgramFile(), program);
    setenv("VELMORA_TEST_REPORT_WORK_DIR", "1", 1);

    // Each pair is the folder that holds the marker file and the work directory to report. Paths
    // relative to the program are kept unshortened, as in "bin/../share/velmora/", and the last
    // folder is no candidate at all.
    const std::array<std::pair<fs::path, std::string>, 5> cases = {{
        {root / "cwd", (root / "cwd").string() + "/"},
        {root / "bin", (root / "bin").string() + "/"},
        {root, (root / "bin").string() + "/../"},
        {root / "share" / "velmora", (root / "bin").string() + "/../share/velmora/"},
        {root / "elsewhere", ""},
    }};
    for (const auto& [markerDir, expected] : cases) {
        writeFile(markerDir / "Velmora.spr", "sprites");
        ChildProcess child(
            program.string(),
            {"--gtest_filter=ResourceManagerChild.DISABLED_ReportWorkDir", "--gtest_also_run_disabled_tests"},
            root / "cwd");
        EXPECT_EQ(child.waitForExit(std::chrono::seconds(60)), 0) << child.errors();
        const std::string report = child.output();
        // The found candidate stays mounted alone: the others were unmounted again.
        const std::string line =
            expected.empty() ? "found=0 workdir= mounts=0" : "found=1 workdir=" + expected + " mounts=1";
        // Searched rather than compared, because googletest prints its own lines around the
        // report.
        EXPECT_NE(report.find(line), std::string::npos) << report;
        // Leaves one marker at a time; a leftover could be found in the next round.
        fs::remove(markerDir / "Velmora.spr");
    }
    unsetenv("VELMORA_TEST_REPORT_WORK_DIR");
}

TEST_F(ResourcesTest, WriteDirIsMadeInTheHomeAndSearchedLast)
{
    EXPECT_TRUE(fs::is_directory(writeDir()));
    EXPECT_EQ(resources.getUserDir(), m_home.string() + "/");
    EXPECT_EQ(resources.getWriteDir(), m_home.string() + "/velmora/");
    EXPECT_EQ(resources.getWorkDir(), m_work.string() + "/");
    EXPECT_THAT(resources.getSearchPaths(), ElementsAre(resources.getWriteDir()));
    EXPECT_EQ(physfsSearchPath().back(), resources.getWriteDir());

    const std::string other = (m_home / "other").string();
    fs::create_directories(other);
    ASSERT_TRUE(resources.setWriteDir(other));
    EXPECT_THAT(resources.getSearchPaths(), ElementsAre(other));
    // The new write directory takes the old one's place at the end. The work directory is mounted
    // as well, although getSearchPaths() does not list it.
    EXPECT_EQ(physfsSearchPath(), (std::vector<std::string>{m_work.string() + "/", other}));

    EXPECT_FALSE(resources.setWriteDir((m_home / "missing").string()));
    EXPECT_TRUE(
        logged(Fw::LogError, "Unable to set write directory '" + (m_home / "missing").string() + "': " + "not found"));
    EXPECT_EQ(resources.getWriteDir(), other);
}

TEST_F(ResourcesTest, SearchPathsFallBackToKnownDirectories)
{
    fs::create_directories(writeDir() / "extra");
    writeFile(writeDir() / "extra" / "only-extra.txt", "x");
    // The bare name is found below the write directory, and true puts the folder in front of the
    // other search paths.
    ASSERT_TRUE(resources.addSearchPath("extra", true));
    EXPECT_EQ(resources.getSearchPaths().front(), resources.getWriteDir() + "extra");
    EXPECT_TRUE(resources.fileExists("/only-extra.txt"));

    EXPECT_FALSE(resources.addSearchPath("nowhere", false));
    EXPECT_TRUE(logged(Fw::LogError, "Could not add 'nowhere' to directory search path. Reason not found"));
    EXPECT_EQ(resources.getSearchPaths().size(), 2u);
}

TEST_F(ResourcesTest, RelativePathsResolveAgainstTheRunningScript)
{
    struct Case
    {
        const char* scriptDir;
        const char* path;
        const char* resolved;
    };
    // The first three rows join directory and name with one slash between them, whether or not the
    // directory brings its own. Double slashes are replaced in a single pass: the three in
    // "/a///b" become two, not one.
    const Case cases[] = {
        {"", "file.lua", "/file.lua"},
        {"modules/corelib", "file.lua", "/modules/corelib/file.lua"},
        {"/modules/corelib/", "sub/file.lua", "/modules/corelib/sub/file.lua"},
        {"modules/corelib", "/abs.lua", "/abs.lua"},
        {"", "//a//b", "/a/b"},
        {"", "/a///b", "/a//b"},
    };
    for (const Case& c : cases) {
        resources.setScriptDirProvider([&] { return std::string(c.scriptDir); });
        EXPECT_EQ(resources.resolvePath(c.path), c.resolved) << c.scriptDir << " " << c.path;
    }
    // The provider refers to the loop variable, so it must not be called after the loop. Without a
    // provider a name resolves from the root.
    resources.setScriptDirProvider(nullptr);
    EXPECT_EQ(resources.resolvePath("x"), "/x");
}

TEST_F(ResourcesTest, OffTheMainThreadOnlyAbsolutePathsResolve)
{
    // The running script's directory belongs to the main thread's Lua state.
    std::atomic<int> asked{0};
    // Counts its calls through an atomic, because a wrong call would come from the worker thread.
    resources.setScriptDirProvider([&] {
        ++asked;
        return std::string("modules/corelib");
    });
    std::string absolute;
    std::string relative;
    // failure() catches the exception inside the thread, where letting it escape would end the
    // program. The strings are read after join(), so the two threads do not touch them at the same
    // time.
    std::thread worker([&] {
        absolute = resources.resolvePath("//sounds//a.ogg");
        relative = failure([&] { resources.resolvePath("a.ogg"); });
    });
    worker.join();
    EXPECT_EQ(absolute, "/sounds/a.ogg");
    EXPECT_EQ(relative, "cannot resolve the relative path 'a.ogg' off the main thread");
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(resources.resolvePath("a.ogg"), "/modules/corelib/a.ogg");
    resources.setScriptDirProvider(nullptr);
}

TEST_F(ResourcesTest, FileTypesAndRealPaths)
{
    EXPECT_EQ(resources.guessFilePath("/Velmora", "dat"), "/Velmora.dat");
    EXPECT_EQ(resources.guessFilePath("/Velmora.dat", "dat"), "/Velmora.dat");
    EXPECT_TRUE(resources.isFileType("style.qvui", "qvui"));
    EXPECT_FALSE(resources.isFileType("style.QVUI", "qvui"));
    // The type is what follows a dot, compared with case; a name that is just "qvui" has no type.
    EXPECT_FALSE(resources.isFileType("qvui", "qvui"));

    writeFile(m_work / "config.qvml", "a");
    EXPECT_EQ(resources.getRealDir("/config.qvml"), m_work.string() + "/");
    // Three slashes: the directory's own, the separator and the one that begins the virtual path.
    EXPECT_EQ(resources.getRealPath("/config.qvml"), m_work.string() + "///config.qvml");
    EXPECT_EQ(resources.getRealDir("/missing"), "");
    EXPECT_GT(resources.getFileTime("config.qvml"), 1600000000);
    EXPECT_EQ(resources.getFileTime("/missing"), 0);
}

TEST_F(ResourcesTest, WriteDirPathsNeverLeaveTheWriteDirectory)
{
    const std::string base = resources.getWriteDir();
    EXPECT_EQ(resources.getWriteDirPath("/config.qvml"), base + "config.qvml");
    EXPECT_EQ(resources.getWriteDirPath("///a/b"), base + "a/b");
    EXPECT_EQ(resources.getWriteDirPath("../x"), "");
    // Starting inside the write directory does not help: a/../../x ends one level above it.
    EXPECT_EQ(resources.getWriteDirPath("a/../../x"), "");

    writeFile(m_home / "victim.txt", "precious");
    writeFile(writeDir() / "x.tmp", "evil");
    EXPECT_FALSE(resources.replaceFile("x.tmp", "../victim.txt"));
    EXPECT_FALSE(resources.quarantineFile("../victim.txt"));
    EXPECT_EQ(readFile(m_home / "victim.txt"), "precious");

    ResourceManager unset;
    // With no write directory set there is nothing to put in front, and the absolute path must not
    // be returned as it stands.
    EXPECT_EQ(unset.getWriteDirPath("/etc/passwd"), "");
}

TEST_F(ResourcesTest, ReadingFiles)
{
    // The length is given because the text holds a zero byte, which would otherwise end it after
    // "hello".
    writeFile(m_work / "dir" / "a.txt", std::string("hello\0world", 11));
    EXPECT_EQ(resources.readFileContents("/dir/a.txt"), std::string("hello\0world", 11));
    EXPECT_EQ(resources.openFile("/dir/a.txt")->name(), "/dir/a.txt");
    EXPECT_TRUE(resources.fileExists("/dir/a.txt"));
    EXPECT_FALSE(resources.fileExists("/dir"));
    EXPECT_TRUE(resources.directoryExists("/dir"));
    EXPECT_FALSE(resources.directoryExists("/dir/a.txt"));
    EXPECT_EQ(resources.getFileSize("/dir/a.txt"), 11);
    EXPECT_EQ(resources.getFileSize("/dir"), -1);

    std::stringstream stream;
    resources.readFileStream("/dir/a.txt", stream);
    EXPECT_EQ(stream.str(), std::string("hello\0world", 11));
    writeFile(m_work / "empty.txt", "");
    // The same stream is used again: an empty file must replace the earlier 11 bytes and leave the
    // stream at its end.
    resources.readFileStream("/empty.txt", stream);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(stream.str(), "");

    try {
        resources.readFileContents("/missing.txt");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "unable to open file '/missing.txt': not found");
    }
    EXPECT_THROW(resources.openFile("/missing.txt"), stdext::exception);
    try {
        resources.createFile("no/such/dir/file");
        FAIL() << "no exception";
    } catch (const stdext::exception& e) {
        EXPECT_STREQ(e.what(), "failed to create file 'no/such/dir/file': not found");
    }
}

TEST_F(ResourcesTest, WritesReplaceTheWholeFileAtomically)
{
    // Longer than the new text, so an overwrite in place would leave old bytes behind it and be
    // noticed.
    writeFile(writeDir() / "settings.qvml", std::string(1000, 'o'));
    ASSERT_TRUE(resources.writeFileContents("settings.qvml", "new"));
    EXPECT_EQ(readFile(writeDir() / "settings.qvml"), "new");
    EXPECT_FALSE(fs::exists(writeDir() / "settings.qvml.tmp"));
    EXPECT_EQ(resources.readFileContents("/settings.qvml"), "new");

    EXPECT_FALSE(resources.writeFileContents("missing/dir/file", "x"));
    EXPECT_TRUE(logged(Fw::LogError, "Unable to open 'missing/dir/file' for writing: not found"));
}

TEST_F(ResourcesTest, FailedRenamesFallBackToACopyOrKeepTheOldFile)
{
    writeFile(writeDir() / "a.qvml", "old");
    int attempts = 0;
    resources.setFileRenamer([&](const std::string&, const std::string&) {
        ++attempts;
        return false;
    });
    ASSERT_TRUE(resources.writeFileContents("a.qvml", "copied"));
    // The rename is tried three times before the copy. The temporary file is gone afterwards, here
    // as in the failing case below.
    EXPECT_EQ(attempts, 3);
    EXPECT_EQ(readFile(writeDir() / "a.qvml"), "copied");
    EXPECT_FALSE(fs::exists(writeDir() / "a.qvml.tmp"));
    EXPECT_TRUE(logged(Fw::LogWarning, "Unable to swap in 'a.qvml' atomically, copied it over instead"));

    // The fresh copy vanishes while the rename is refused (a scanner took it): nothing can replace the
    // old file, which stays as it was.
    resources.setFileRenamer([&](const std::string& from, const std::string&) {
        fs::remove(from);
        return false;
    });
    EXPECT_FALSE(resources.writeFileContents("a.qvml", "lost"));
    EXPECT_EQ(readFile(writeDir() / "a.qvml"), "copied");
    EXPECT_FALSE(fs::exists(writeDir() / "a.qvml.tmp"));
    EXPECT_TRUE(logged(Fw::LogError, "Unable to replace 'a.qvml' with its freshly written copy"));
}

TEST_F(ResourcesTest, MoveDeleteAndDirectories)
{
    writeFile(writeDir() / "from.txt", "payload");
    EXPECT_TRUE(resources.makeDir("a/b"));
    // The source is looked up as a virtual path, while the target is relative to the write
    // directory.
    EXPECT_TRUE(resources.move("/from.txt", "a/b/to.txt"));
    EXPECT_EQ(readFile(writeDir() / "a/b/to.txt"), "payload");
    EXPECT_FALSE(fs::exists(writeDir() / "from.txt"));
    EXPECT_THROW(resources.move("/missing.txt", "a/x.txt"), stdext::exception);
    EXPECT_FALSE(fs::exists(writeDir() / "a/x.txt"));

    EXPECT_TRUE(resources.deleteFile("/a/b/to.txt"));
    EXPECT_FALSE(resources.deleteFile("/a/b/to.txt"));
    EXPECT_TRUE(resources.createDirectory("c"));
    EXPECT_FALSE(resources.createDirectory("../c"));
    EXPECT_TRUE(logged(Fw::LogInfo, "Could not create directory '../c': filename is illegal or insecure"));
}

TEST_F(ResourcesTest, DamagedFilesAreQuarantined)
{
    EXPECT_FALSE(resources.quarantineFile("/missing.qvml"));
    // A missing file gives false without adding a log line.
    const std::size_t logSize = g_logger.history().size();
    EXPECT_FALSE(resources.quarantineFile("/missing.qvml"));
    EXPECT_EQ(g_logger.history().size(), logSize);

    writeFile(writeDir() / "config.qvml", "{broken");
    writeFile(writeDir() / "sub" / "nested.qvml", "{broken");
    ASSERT_TRUE(resources.quarantineFile("/config.qvml"));
    ASSERT_TRUE(resources.quarantineFile("sub/nested.qvml"));
    EXPECT_FALSE(fs::exists(writeDir() / "config.qvml"));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(writeDir() / "backup" / "corrupt"))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order. The nested file is stored flat, its slash turned
    // into an underscore, so both copies lie in one folder.
    std::sort(names.begin(), names.end());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_THAT(names[0], MatchesRegex("config\\.qvml_[0-9]{8}_[0-9]{6}"));
    EXPECT_THAT(names[1], MatchesRegex("sub_nested\\.qvml_[0-9]{8}_[0-9]{6}"));
    EXPECT_EQ(readFile(writeDir() / "backup" / "corrupt" / names[0]), "{broken");
    EXPECT_TRUE(logged(Fw::LogWarning, "Moved unreadable file '/config.qvml' to 'backup/corrupt/" + names[0] + "'"));
}

TEST_F(ResourcesTest, FileHashMatchesXxhsum)
{
    std::string bytes(300000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    writeFile(m_work / "Velmora.dat", bytes);

    const std::string command = "xxhsum -H2 '" + (m_work / "Velmora.dat").string() + "'";
    // xxhsum serves as an independent reference: -H2 picks the 128-bit XXH3 hash, printed as 32
    // hex digits at the start of the line.
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char output[256] = {};
    const bool read = std::fgets(output, sizeof(output), pipe) != nullptr;
    const int status = pclose(pipe);
    // popen() succeeds even when the tool is missing, because the shell is what it starts; a
    // lacking tool shows as no output or a failing exit status.
    if (!read || status != 0)
        GTEST_SKIP() << "xxhsum (Debian package xxhash) is not available";

    const std::string expected = std::string(output).substr(0, 32);
    EXPECT_EQ(resources.getFileHash("Velmora.dat"), expected);
    EXPECT_EQ(resources.getFileHash("/missing"), "");
}

TEST_F(ResourcesTest, FileSignatures)
{
    // The last four bytes sit at offset 20000 and read low byte first as 0x1234 for 16 bits and
    // 0x56781234 for 32.
    const std::string plain = std::string(20000, 'x') + "\x34\x12\x78\x56";
    writeFile(m_work / "plain.bin", plain);
    writeFile(m_work / "scrambled.bin", scrambleDataFile(plain));

    // Both offsets: the first block, and the second, which another key scrambles.
    for (uint32_t offset : {0u, 20000u}) {
        EXPECT_EQ(resources.getFileSignature("/scrambled.bin", offset, true),
                  resources.getFileSignature("/plain.bin", offset, false))
            << offset;
    }
    EXPECT_EQ(resources.getFileSignature("/plain.bin", 20000, false), 0x1234);
    EXPECT_EQ(resources.getFileSignature32("/plain.bin", 20000), 0x56781234u);
    // From 20002 there are two bytes left of the four needed: the result is 0 and the reason goes
    // to the log.
    EXPECT_EQ(resources.getFileSignature32("/plain.bin", 20002), 0u);
    EXPECT_TRUE(
        logged(Fw::LogError,
               "Failed to get file signature '/plain.bin': in file '/plain.bin': read failed: past end of file"));
    EXPECT_EQ(resources.getFileSignature("/missing.bin", 0, false), 0);
}

} // namespace
