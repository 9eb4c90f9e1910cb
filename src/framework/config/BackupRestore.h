#pragma once

/// Puts back the files that "/backup/restore.qvml" names (each entry "file: backup/copy") into the
/// root of the write directory, then deletes the manifest, so that it is tried exactly once.
/// Entries that could reach outside the backup folder or the root are skipped. Never throws.
void restoreFromBackup();
