/*
 * Points the global resource manager at a temporary folder for the length of one test and offers
 * helpers to plant files there, read them back and see what was quarantined or logged. The file
 * helpers go straight to disk, past g_resources. The folder is a member, so it outlives TearDown,
 * where g_resources is terminated.
 */
#pragma once

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

/// `g_resources` with a fresh temporary folder as its write directory (also searched first).
class WriteDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string() + "/"));
    }

    void TearDown() override { g_resources.terminate(); }

    fs::path writeDir() const { return m_temp.path(); }

    // The leading :: picks the free helper; without it the name would find this member again.
    void writeFile(const std::string& name, const std::string& bytes) const { ::writeFile(writeDir() / name, bytes); }

    std::string readFile(const std::string& name) const { return ::readFile(writeDir() / name); }

    /// The files of the quarantine folder.
    std::vector<fs::path> quarantined() const
    {
        std::vector<fs::path> files;
        const fs::path folder = writeDir() / "backup" / "corrupt";
        // directory_iterator throws on a folder that does not exist, so a missing one gives an
        // empty list.
        if (fs::exists(folder)) {
            for (const auto& entry : fs::directory_iterator(folder))
                files.push_back(entry.path());
        }
        return files;
    }

    /// The messages logged at this level since the test began, without their time stamp.
    static std::vector<std::string> messages(Fw::LogLevel level)
    {
        std::vector<std::string> found;
        for (const Logger::LogMessage& entry : g_logger.history()) {
            if (entry.level != level)
                continue;
            // Skips two bracketed parts, so "[date time] [Warn] text" gives "text". With no "] "
            // at all, npos + 2 wraps to 1, the second search fails too and the line is returned
            // whole.
            const size_t start = entry.line.find("] ", entry.line.find("] ") + 2);
            found.push_back(start == std::string::npos ? entry.line : entry.line.substr(start + 2));
        }
        return found;
    }

private:
    TempDir m_temp;
};
