#pragma once

#include "framework/core/Logger.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

/// A resource manager over a fresh home (HOME points there) and a work directory holding the marker
/// "Velmora.spr" that is the process's current directory; the write directory is <home>/velmora/.
class ResourcesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_home = m_temp.path() / "home";
        m_work = m_temp.path() / "work";
        fs::create_directories(m_home);
        writeFile(m_work / "Velmora.spr", "sprites");
        if (const char* home = std::getenv("HOME"))
            m_oldHome = home;
        setenv("HOME", m_home.c_str(), 1);
        m_oldCwd = fs::current_path();
        fs::current_path(m_work);

        resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(resources.discoverWorkDir("Velmora.spr"));
        ASSERT_TRUE(resources.setupUserWriteDir("velmora/"));
    }

    void TearDown() override
    {
        resources.terminate();
        fs::current_path(m_oldCwd);
        if (m_oldHome)
            setenv("HOME", m_oldHome->c_str(), 1);
    }

    fs::path writeDir() const { return m_home / "velmora"; }

    /// True when a message with this exact text was logged since the test began.
    static bool logged(Fw::LogLevel level, const std::string& message)
    {
        const auto history = g_logger.history();
        return std::any_of(history.begin(), history.end(), [&](const Logger::LogMessage& entry) {
            return entry.level == level && entry.line.ends_with("] " + message);
        });
    }

    TempDir m_temp;
    fs::path m_home;
    fs::path m_work;
    ResourceManager resources;

private:
    std::optional<std::string> m_oldHome;
    fs::path m_oldCwd;
};
