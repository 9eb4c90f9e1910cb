/*
 * Runs each widget script with the whole framework API registered and turns a Lua error into a
 * test failure that carries its message. The fixture takes the place of two outside inputs: m_now
 * feeds the clock, and a reused InputEvent goes to g_ui.inputEvent() for the mouse. Scripts drive
 * both through `test` and poll to let deferred events run. The UI manager starts after the Lua
 * state and ends before it.
 */
#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/ui/UIManager.h"
#include "framework/util/exception.h"
#include "framework/window/InputEvent.h"

#include "support/Files.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

/// Scripts that build widget trees through the widget API, with a UI manager whose root covers a
/// 400 x 300 window. The table `test` moves the frame clock, pumps the dispatcher, reads the log and
/// sends mouse events as the window would.
class UiLuaApiTest : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        g_clock = Clock([this] { return m_now; });
        g_clock.update();
        g_lua.init();
        registerFrameworkLuaApi();
        registerTestControls();
        g_ui.init();
        g_ui.resize(Size(400, 300));
    }

    void TearDown() override
    {
        g_ui.terminate();
        // Events still queued after the UI manager ends run here, while the Lua state they may
        // call into is open.
        g_dispatcher.poll();
        g_lua.closeLuaState();
    }

    void send(Fw::InputEventType type, int x, int y, int button)
    {
        m_event.reset(type);
        m_event.mouseButton = Fw::MouseButton(button);
        // The movement is taken from the previous position, so it must be computed before mousePos
        // is overwritten. With mousePos at (10, 10), sending (15, 12) gives a movement of (5, 2).
        m_event.mouseMoved = Point(x, y) - m_event.mousePos;
        m_event.mousePos = Point(x, y);
        g_ui.inputEvent(m_event);
    }

    void registerTestControls()
    {
        g_lua.registerGlobalTable("test");
        // Ten rounds in one call, so that events queued by a handler in an earlier round get their
        // turn too.
        g_lua.bindSingletonFunction("test", "poll", [] {
            for (int i = 0; i < 10; ++i)
                g_dispatcher.poll();
        });
        g_lua.bindSingletonFunction("test", "advance", [this](int millis) {
            // Milliseconds become microseconds, widened first so that a large step does not
            // overflow an int.
            m_now += int64_t(millis) * 1000;
            g_clock.update();
        });
        // Serves as a mark: a script takes the size before an action and passes it to `logSince`
        // or `logged` afterwards, which leaves out lines from earlier tests.
        g_lua.bindSingletonFunction("test", "logSize", [] { return int(g_logger.history().size()); });
        g_lua.bindSingletonFunction("test", "logSince", [](int count) { return logSince(count); });
        // Whether a line logged after the mark holds the text.
        g_lua.bindSingletonFunction("test", "logged", [](int count, const std::string& text) {
            const std::vector<std::string> lines = logSince(count);
            return std::any_of(lines.begin(), lines.end(),
                               [&text](const std::string& line) { return line.find(text) != std::string::npos; });
        });
        g_lua.bindSingletonFunction("test", "press",
                                    [this](int x, int y, int button) { send(Fw::MousePressInputEvent, x, y, button); });
        g_lua.bindSingletonFunction(
            "test", "release", [this](int x, int y, int button) { send(Fw::MouseReleaseInputEvent, x, y, button); });
        g_lua.bindSingletonFunction("test", "move", [this](int x, int y) { send(Fw::MouseMoveInputEvent, x, y, 0); });
    }

    static std::vector<std::string> logSince(int count)
    {
        std::vector<std::string> lines;
        const auto history = g_logger.history();
        // The clamp makes a negative mark mean the whole history; without it the cast would give
        // an index past the end. A mark equal to the size returns no lines.
        for (size_t i = size_t(std::max(count, 0)); i < history.size(); ++i)
            lines.push_back(history[i].line);
        return lines;
    }

    // In microseconds, so the clock starts at one second and not at zero.
    int64_t m_now = 1000000;
    // Kept between calls, because the next event needs the last mouse position to work out its
    // movement.
    InputEvent m_event;
};

TEST_P(UiLuaApiTest, Runs)
{
    const std::string name = GetParam() + ".lua";
    const std::string code = readFile(std::string(VELMORA_LUAAPI_SCRIPTS) + "/" + name);
    // An empty chunk would run without an error, so a script that could not be read has to fail
    // here.
    ASSERT_FALSE(code.empty()) << name;
    try {
        // The leading @ tells Lua that the chunk name is a file name, so error messages and
        // tracebacks show it as one.
        g_lua.loadBuffer(code, "@" + name);
        g_lua.safeCall(0, 0);
    } catch (const stdext::exception& e) {
        FAIL() << e.what();
    }
}

// Each value names both the script, with .lua added, and the test's suffix, so it must be unique
// and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(UiLuaApi, UiLuaApiTest,
                         ::testing::Values("ui_tree", "ui_focus", "ui_input", "ui_styles", "ui_layouts", "ui_draw",
                                           "ui_textedit"),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

} // namespace
