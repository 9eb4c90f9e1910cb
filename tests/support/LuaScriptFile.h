#pragma once

#include "framework/lua/LuaInterface.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>

/// Runs the script "<directory>/<name>.lua" on the current Lua state as a test: a missing file or a
/// Lua error (a failed `assert` included) fails the test with its message.
inline void runLuaScriptFile(const std::string& directory, const std::string& name)
{
    const std::string path = directory + "/" + name + ".lua";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::stringstream text;
    text << file.rdbuf();
    try {
        g_lua.loadBuffer(text.str(), "@" + name + ".lua");
        g_lua.safeCall(0, 0);
    } catch (const stdext::exception& e) {
        FAIL() << e.what();
    }
}
