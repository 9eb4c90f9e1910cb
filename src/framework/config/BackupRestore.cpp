/*
 * Copies saved files back into the root as a manifest lists them. Each entry's target and source
 * paths are checked before any file is touched, and each entry catches its own exceptions, so one
 * failure does not stop the entries after it. The manifest is deleted last, whatever the outcome.
 */
#include "framework/config/BackupRestore.h"

#include "framework/core/Logger.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/resources/ResourceManager.h"

namespace {

constexpr const char* kManifest = "/backup/restore.qvml";
constexpr std::string_view kBackupFolder = "backup/";

/// A plain file name of the root: no folder separator of either kind, and no ".." or "." that would
/// name a folder instead.
bool isPlainFileName(const std::string& name)
{
    // The ".." test matches anywhere in the name, so "a..b" is refused too.
    return !name.empty() && name != "." && name.find("..") == std::string::npos &&
           name.find_first_of("/\\") == std::string::npos;
}

bool isBackupCopy(const std::string& path)
{
    // The path carries no leading slash: "backup/a.cfg" passes, "/backup/a.cfg" does not, as
    // restoreEntry adds the slash itself.
    return path.size() >= kBackupFolder.size() && path.starts_with(kBackupFolder) &&
           path.find("..") == std::string::npos;
}

void restoreEntry(const QvMLNode& entry)
{
    const std::string target(entry.tag());
    // Declared outside the try so that the handler can still name it; empty there if reading the
    // value threw.
    std::string source;
    try {
        source = entry.value<std::string>();
        if (!isPlainFileName(target) || !isBackupCopy(source)) {
            g_logger.warning("Skipping invalid restore entry '{}: {}'", target, source);
            return;
        }
        const std::string contents = g_resources.readFileContents("/" + source);
        if (g_resources.writeFileContents("/" + target, contents))
            g_logger.info("Restored '{}' from '{}'", target, source);
        else
            g_logger.error("Unable to restore '{}' from '{}'", target, source);
    } catch (const std::exception& e) {
        g_logger.error("Unable to restore '{}' from '{}': {}", target, source, e.what());
    }
}

} // namespace

void restoreFromBackup()
{
    if (!g_resources.fileExists(kManifest))
        return;
    try {
        const QvMLDocumentPtr manifest = QvMLDocument::parse(kManifest);
        for (const QvMLNodePtr& entry : manifest->children())
            restoreEntry(*entry);
    } catch (const std::exception& e) {
        g_logger.error("Unable to read the restore manifest: {}", e.what());
    }
    g_resources.deleteFile(kManifest);
}
