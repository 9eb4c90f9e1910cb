/*
 * Exercises a restore step that reads backup/restore.qvml and copies the listed backups over files
 * in the write folder. Each manifest entry maps a target name to a source path under backup/. The
 * tests prepare files through the shared fixture, run the restore, then compare file contents and
 * logged messages. In each case with a manifest, it is gone afterwards, whether its entries were
 * applied, refused or unreadable.
 */
#include "framework/config/BackupRestore.h"

#include "WriteDirFixture.h"

namespace {

using BackupRestoreTest = WriteDirTest;

TEST_F(BackupRestoreTest, WithoutAManifestNothingHappens)
{
    writeFile("config.qvml", "a: 1\n");
    // Comparing the log's length shows that a missing manifest, the usual case at a start, is
    // passed over without a message.
    const size_t logged = g_logger.history().size();
    restoreFromBackup();
    EXPECT_EQ(g_logger.history().size(), logged);
    EXPECT_EQ(readFile("config.qvml"), "a: 1\n");
}

TEST_F(BackupRestoreTest, ManifestIsAppliedOnceAndRemoved)
{
    writeFile("config.qvml", "a: damaged\n");
    writeFile("backup/config.qvml", "a: 1\n");
    // The explicit length keeps the leading zero byte, which would otherwise end the string at
    // once, so the copy is proved to be binary-exact.
    writeFile("backup/minimap.bin", std::string("\0\1\2", 3));
    writeFile("backup/restore.qvml", "config.qvml: backup/config.qvml\n"
                                     "minimap.bin: \"backup/minimap.bin\"\n"
                                     "gone.txt: backup/gone.txt\n"
                                     "skipped: ~\n");
    restoreFromBackup();

    EXPECT_EQ(readFile("config.qvml"), "a: 1\n");
    EXPECT_EQ(readFile("minimap.bin"), std::string("\0\1\2", 3));
    EXPECT_FALSE(fs::exists(writeDir() / "backup" / "restore.qvml"));
    EXPECT_TRUE(fs::exists(writeDir() / "backup" / "config.qvml")); // backup copies stay
    EXPECT_FALSE(fs::exists(writeDir() / "config.qvml.tmp"));

    const auto info = messages(Fw::LogInfo);
    EXPECT_NE(std::find(info.begin(), info.end(), "Restored 'config.qvml' from 'backup/config.qvml'"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "Restored 'minimap.bin' from 'backup/minimap.bin'"), info.end());
    const auto errors = messages(Fw::LogError);
    // Only the missing source is an error. It does not stop the other entries, and the one whose
    // value is ~ adds no error of its own.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with("Unable to restore 'gone.txt' from 'backup/gone.txt': ")) << errors[0];
    EXPECT_FALSE(fs::exists(writeDir() / "gone.txt"));

    // A second start finds no manifest and changes nothing.
    writeFile("config.qvml", "a: 2\n");
    // The backup still holds "a: 1", so a manifest left behind would overwrite the newer "a: 2"
    // here.
    restoreFromBackup();
    EXPECT_EQ(readFile("config.qvml"), "a: 2\n");
}

TEST_F(BackupRestoreTest, HostileEntriesAreRefused)
{
    // The source really exists, so entries such as c1, whose path leads back to this very file,
    // are turned down for how they are written and not because a file is missing.
    writeFile("backup/evil", "evil");
    writeFile("backup/restore.qvml", "modules/x.lua: backup/evil\n"
                                     "..: backup/evil\n"
                                     ".: backup/evil\n"
                                     "a\\b: backup/evil\n"
                                     "c1: backup/../backup/evil\n"
                                     "c2: /backup/evil\n"
                                     "c3: backupx/evil\n"
                                     "c4: backup\\evil\n"
                                     "c5: backup/\n"
                                     "- backup/evil\n");
    restoreFromBackup();

    const auto warnings = messages(Fw::LogWarning);
    // The whole list is compared, so order and count matter too. The list item at the manifest's
    // end has no key and is reported with an empty name. c5 gets no such warning; for it the test
    // asks only that no file appears.
    const std::vector<std::string> expected = {
        "Skipping invalid restore entry 'modules/x.lua: backup/evil'",
        "Skipping invalid restore entry '..: backup/evil'",
        "Skipping invalid restore entry '.: backup/evil'",
        "Skipping invalid restore entry 'a\\b: backup/evil'",
        "Skipping invalid restore entry 'c1: backup/../backup/evil'",
        "Skipping invalid restore entry 'c2: /backup/evil'",
        "Skipping invalid restore entry 'c3: backupx/evil'",
        "Skipping invalid restore entry 'c4: backup\\evil'",
        "Skipping invalid restore entry ': backup/evil'",
    };
    EXPECT_EQ(warnings, expected);
    for (const char* name : {"c1", "c2", "c3", "c4", "c5"})
        EXPECT_FALSE(fs::exists(writeDir() / name)) << name;
    EXPECT_FALSE(fs::exists(writeDir() / "modules"));
    EXPECT_FALSE(fs::exists(writeDir() / "backup" / "restore.qvml"));
}

TEST_F(BackupRestoreTest, BrokenManifestIsReportedAndDeleted)
{
    // The second line is indented by five spaces, which makes the manifest unreadable as a whole.
    writeFile("backup/restore.qvml", "config.qvml: backup/config.qvml\n     deep\n");
    restoreFromBackup();
    const auto errors = messages(Fw::LogError);
    // A single error also shows that the readable first line was not tried: its source does not
    // exist, so it would have logged a failure of its own.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(
        errors[0].starts_with("Unable to read the restore manifest: QvML error in '/backup/restore.qvml' at line 2"))
        << errors[0];
    EXPECT_FALSE(fs::exists(writeDir() / "backup" / "restore.qvml"));
}

} // namespace
