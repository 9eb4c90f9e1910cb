#pragma once

#include "UITestFixture.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/Files.h"
#include "support/TempDir.h"

/// A UI manager with a Lua state in which `UIWidget.create` makes widgets (as the framework's
/// registration does; of the methods only `getId` is bound), over a resource manager whose write directory, also
/// searched, is a temporary directory: `.qvui` files written there load by virtual path ("/styles.qvui").
class UIStyleTest : public UITest
{
protected:
    void SetUp() override
    {
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        g_lua.init();
        g_lua.registerClass<UIWidget>();
        g_lua.bindClassStaticFunction<UIWidget>("create", [] { return std::make_shared<UIWidget>(); });
        g_lua.bindClassMemberFunction<UIWidget>("getId", &UIWidget::getId);
        UITest::SetUp();
        root = g_ui.getRootWidget();
    }

    void TearDown() override
    {
        root = nullptr;
        UITest::TearDown();
        g_lua.closeLuaState();
        g_resources.terminate();
    }

    /// A file of the write directory, by its virtual path ("/ui/window.qvui").
    void writeFile(const std::string& virtualPath, const std::string& text)
    {
        ::writeFile(m_temp.path() / virtualPath.substr(1), text);
    }

    /// Runs Lua code; a failure fails the test.
    void runLua(const std::string& code)
    {
        try {
            g_lua.loadBuffer(code, "@test.lua");
            g_lua.safeCall(0, 0);
        } catch (const stdext::exception& e) {
            FAIL() << e.what();
        }
    }

    /// The widget the text's one main widget declaration makes under the root.
    UIWidgetPtr load(const std::string& qvui) { return g_ui.loadUIFromString(qvui, root); }

    /// A style node from QvML text: its first top-level node.
    static QvMLNodePtr node(const std::string& qvml);

    TempDir m_temp;
    UIWidgetPtr root;
};

#include "framework/markup/QvMLDocument.h"

inline QvMLNodePtr UIStyleTest::node(const std::string& qvml)
{
    return QvMLDocument::parseText(qvml, "/test.qvui")->children().front();
}
