#pragma once

#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaInterface.h"
#include "framework/platform/Platform.h"
#include "framework/resources/FileStream.h"
#include "framework/resources/ResourceManager.h"

#include "support/Files.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

/// A resource manager whose write directory (also searched) is a temporary directory, so the files a
/// test writes there load by virtual path ("/Velmora.dat"), and a fresh thing-type manager.
class WorldTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        g_things.init();
        m_logMark = g_logger.loggedCount();
    }

    void TearDown() override
    {
        g_sprites.unload();
        g_things.terminate();
        if (g_lua.isInitialized())
            g_lua.closeLuaState();
        g_resources.terminate();
    }

    /// Writes a file that the resource manager finds as "/<name>".
    void put(const std::string& name, const std::string& bytes) { writeFile(m_temp.path() / name, bytes); }

    /// Messages logged at a level since the test began.
    std::vector<std::string> logged(Fw::LogLevel level) const
    {
        std::vector<std::string> lines;
        for (const Logger::LogMessage& message : g_logger.historySince(m_logMark)) {
            if (message.level == level)
                lines.push_back(message.line.substr(message.line.find("] ", message.line.find("] ") + 2) + 2));
        }
        return lines;
    }

    TempDir m_temp;
    uint64_t m_logMark = 0;
};

/// A stream over bytes, as the readers see a cached file.
inline FileStreamPtr streamOf(const std::string& bytes, const std::string& name = "test")
{
    return std::make_shared<FileStream>(name, bytes);
}
