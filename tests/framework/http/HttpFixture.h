#pragma once

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/http/Http.h"
#include "framework/lua/LuaInterface.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/LoopbackServers.h"
#include "support/TempDir.h"
#include "support/TestCertificates.h"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <thread>
#include <vector>

/// One Lua event of "g_http" as the handlers saw it: its name and its arguments as text.
struct RaisedEvent
{
    std::string name;
    std::vector<std::string> args;
};

/// A running HTTP service whose "g_http" handlers record every event in a Lua list, over a resource
/// manager writing into a temporary directory, and a throw-away certificate authority that TLS trusts.
class HttpTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_writeDir.path().string()));
        g_lua.init();
        g_lua.loadBuffer(R"(
            events = {}
            g_http = {}
            for _, name in ipairs({ 'onGet', 'onGetProgress', 'onPost', 'onPostProgress', 'onDownload',
                                    'onDownloadProgress', 'onWsOpen', 'onWsMessage', 'onWsError', 'onWsClose' }) do
                g_http[name] = function(...) table.insert(events, { name, ... }) end
            end
        )",
                         "handlers");
        g_lua.safeCall(0, 0);
        m_http.init();
    }

    void TearDown() override
    {
        m_http.terminate();
        g_dispatcher.poll();
        g_lua.closeLuaState();
        g_resources.terminate();
    }

    /// Every event raised so far, in order.
    static std::vector<RaisedEvent> events()
    {
        std::vector<RaisedEvent> list;
        g_lua.getGlobal("events");
        for (int i = 1;; ++i) {
            g_lua.rawGeti(i);
            if (g_lua.isNil()) {
                g_lua.pop();
                break;
            }
            RaisedEvent event;
            for (int j = 1;; ++j) {
                g_lua.rawGeti(j);
                if (g_lua.isNil()) {
                    g_lua.pop();
                    break;
                }
                const std::string value =
                    std::string(g_lua.typeName()) == "number" ? std::to_string(g_lua.toInteger()) : g_lua.toString();
                g_lua.pop();
                (j == 1 ? event.name : event.args.emplace_back()) = value;
            }
            g_lua.pop();
            list.push_back(std::move(event));
        }
        g_lua.pop();
        return list;
    }

    static std::vector<RaisedEvent> named(const std::string& name)
    {
        std::vector<RaisedEvent> found;
        for (RaisedEvent& event : events())
            if (event.name == name)
                found.push_back(std::move(event));
        return found;
    }

    /// Runs the dispatcher until `count` events of that name have been raised (or 20 s passed).
    static std::vector<RaisedEvent> waitFor(const std::string& name, size_t count = 1)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            g_dispatcher.poll();
            if (named(name).size() >= count)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return named(name);
    }

    /// Runs the dispatcher for a while, so that anything wrongly raised late would show.
    static void settle(int ms = 300)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < until) {
            g_dispatcher.poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    /// Made on first use (the openssl runs take a moment), and trusted from then on.
    const TestCertificates& certificates()
    {
        if (!m_certificates) {
            m_certificates.emplace(m_certificateDir.path());
            m_certificates->trustAuthority();
        }
        return *m_certificates;
    }

    TempDir m_certificateDir;
    std::optional<TestCertificates> m_certificates;
    TempDir m_writeDir;
    Http m_http;
};
