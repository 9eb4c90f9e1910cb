#pragma once

#include <filesystem>
#include <string>

/// The resource manager (`g_resources`) over a scratch write directory of this process, made on the
/// first call and removed at exit; the write directory is also the first search path. Targets that read
/// files through the resource manager put their input there and call `clearFuzzWriteDir` afterwards.
const std::filesystem::path& fuzzWriteDir();
/// The write directory as the resource manager names it, with its final '/'.
std::string fuzzWriteDirName();
/// Removes everything inside the write directory.
void clearFuzzWriteDir();
/// Writes `bytes` to `name` under the write directory, making its folders.
void writeFuzzFile(const std::string& name, const std::string& bytes);
/// The bytes of `name` under the write directory; empty when it cannot be read.
std::string readFuzzFile(const std::string& name);
