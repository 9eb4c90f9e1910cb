#pragma once

#include "framework/core/Logger.h"
#include "framework/lua/LuaInterface.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

/// A fresh Lua state over a resource manager whose write directory (also searched) is a temporary
/// directory, so scripts written there load by virtual path ("/main.lua").
class LuaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_logMark = g_logger.loggedCount();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        g_lua.init();
    }

    void TearDown() override
    {
        g_lua.closeLuaState();
        g_resources.terminate();
    }

    void writeFile(const std::string& virtualPath, const std::string& text)
    {
        const std::filesystem::path path = m_temp.path() / virtualPath.substr(1);
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    /// Runs a chunk and returns its results as text; a failure is the LuaException's message.
    std::vector<std::string> run(const std::string& code)
    {
        std::vector<std::string> results;
        try {
            g_lua.loadBuffer(code, "test");
            const int count = g_lua.safeCall(0, -1);
            for (int i = -count; i < 0; ++i)
                results.push_back(describe(i));
            g_lua.pop(count);
        } catch (const stdext::exception& e) {
            results.push_back(std::string("error: ") + e.what());
        }
        return results;
    }

    /// The first result of a chunk as text.
    std::string eval(const std::string& code)
    {
        const std::vector<std::string> results = run(code);
        return results.empty() ? "<none>" : results.front();
    }

    static std::string describe(int index)
    {
        if (g_lua.isNil(index))
            return "nil";
        if (g_lua.isBoolean(index))
            return g_lua.toBoolean(index) ? "true" : "false";
        g_lua.getGlobal("tostring");
        g_lua.pushValue(index - 1);
        g_lua.safeCall(1, 1);
        return g_lua.popString();
    }

    /// Messages logged at a level since the test began (earlier tests of the same program logged too).
    std::vector<std::string> logged(Fw::LogLevel level) const
    {
        std::vector<std::string> lines;
        for (const Logger::LogMessage& message : g_logger.historySince(m_logMark)) {
            if (message.level == level)
                lines.push_back(message.line);
        }
        return lines;
    }

    static size_t count(const std::string& text, const std::string& part)
    {
        size_t found = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
            ++found;
        return found;
    }

    TempDir m_temp;
    uint64_t m_logMark = 0;
};
