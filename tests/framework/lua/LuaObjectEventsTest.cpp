/*
 * Tests how C++ raises events that scripts handle, on an object with callLuaField, on a global
 * table with callGlobalField, and at the lowest level with callHandlers on values already on the
 * stack. Scripts store a function, or a table of functions, under the event's name; C++ then calls
 * it with converted arguments and reads the answer back. Missing handlers are ignored and failing
 * ones are logged, so the tests look at the answer, the log and whether the stack is empty again.
 */
#include "LuaFixture.h"

#include "framework/lua/LuaException.h"
#include "framework/lua/LuaObjectEvents.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class EventWidget : public LuaObject
{};

// More classes than the engine remembers at once.
class PingA : public LuaObject
{};
class PingB : public LuaObject
{};
class PingC : public LuaObject
{};
class PingD : public LuaObject
{};
class PingE : public LuaObject
{};
class PingF : public LuaObject
{};

class LuaObjectEventsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<EventWidget>();
        // The test and the Lua global share this one object, so handlers set by scripts are found
        // when C++ raises the event.
        m_widget = std::make_shared<EventWidget>();
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("widget");
    }

    // Test members are destroyed after TearDown, so this object outlives the Lua state it was used
    // in.
    std::shared_ptr<EventWidget> m_widget;
};

} // namespace

TEST_F(LuaObjectEventsTest, HandlerTablesRunUntilOneAnswers)
{
    run("calls = '' "
        "widget.onClick = { function(w, p) calls = calls .. 'f1(' .. tostring(w == widget) .. p.x .. p.y .. ')' end, "
        "                   function(w, p) calls = calls .. 'f2' return true end }");
    // The object goes first, and the Point arrives as a value with x and y, giving "f1(true34)".
    // The first function returns nothing, so the second runs too, and its true becomes the answer.
    EXPECT_TRUE(m_widget->callLuaField("onClick", Point(3, 4)));
    // The table's traversal order is its array order here.
    EXPECT_EQ(eval("return calls"), "f1(true34)f2");
    EXPECT_EQ(g_lua.stackSize(), 0);

    // A function returning two values fails the table: logged, later functions skipped, answer false.
    run("calls = '' widget.onClick = { function() calls = calls .. 'f1' return 1, 2 end, "
        "function() calls = calls .. 'f2' return true end }");
    EXPECT_FALSE(m_widget->callLuaField("onClick", Point(0, 0)));
    EXPECT_EQ(eval("return calls"), "f1");
    const std::vector<std::string> errors = logged(Fw::LogLuaError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("protected lua call failed: LUA ERROR: function call didn't return the "
                                     "expected number of results"));
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectEventsTest, ResultsOfSingleHandlers)
{
    // No handler is set yet, and a missing handler answers false.
    EXPECT_FALSE(m_widget->callLuaField("onKeyDown", 13, 0));

    run("widget.onKeyDown = function(w, key, mods) last = key + mods end");
    // A handler without results counts as false, though it did run: 13 + 2 is the 15 read below.
    EXPECT_FALSE(m_widget->callLuaField("onKeyDown", 13, 2));
    EXPECT_EQ(eval("return last"), "15");

    run("widget.onKeyDown = function() return true, 1 end");
    // With two results the last one decides: 1 is true in Lua, while the trailing false of the
    // next handler turns the answer to false.
    EXPECT_TRUE(m_widget->callLuaField("onKeyDown", 1, 0));
    run("widget.onKeyDown = function() return true, false end");
    EXPECT_FALSE(m_widget->callLuaField("onKeyDown", 1, 0));
    EXPECT_EQ(g_lua.stackSize(), 0);

    run("widget.onText = function() return {} end");
    // A result that cannot be converted is thrown to the C++ caller rather than logged, and even
    // then nothing may stay on the stack.
    EXPECT_THROW(m_widget->callLuaField<int>("onText"), LuaBadValueCastException);
    EXPECT_EQ(g_lua.stackSize(), 0);

    run("widget.onCreate = function(w) created = w:getClassName() return 'ignored' end");
    // With void as the result type, the returned text is dropped without any conversion.
    m_widget->callLuaField<void>("onCreate");
    EXPECT_EQ(eval("return created"), "EventWidget");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectEventsTest, EventsOnManyClassesInTurnReachEachClassesOwnMethods)
{
    g_lua.registerClass<PingA>();
    g_lua.registerClass<PingB>();
    g_lua.registerClass<PingC>();
    g_lua.registerClass<PingD>();
    g_lua.registerClass<PingE>();
    g_lua.registerClass<PingF>();
    // Every second class gets a handler, so hits and misses alternate, and a mix-up between
    // neighbouring classes would change the recorded letters.
    run("pings = '' "
        "function PingA.onPing() pings = pings .. 'a' end "
        "function PingC.onPing() pings = pings .. 'c' end "
        "function PingE.onPing() pings = pings .. 'e' end");
    const std::vector<LuaObjectPtr> objects = {std::make_shared<PingA>(), std::make_shared<PingB>(),
                                               std::make_shared<PingC>(), std::make_shared<PingD>(),
                                               std::make_shared<PingE>(), std::make_shared<PingF>()};
    // Repeating the rounds returns to each class after five others have been used. Three rounds
    // over a, c and e give "aceaceace"; onNothing adds a miss for every class.
    for (int round = 0; round < 3; ++round) {
        for (const LuaObjectPtr& object : objects) {
            object->callLuaField<void>("onPing");
            object->callLuaField<void>("onNothing");
        }
    }
    EXPECT_EQ(eval("return pings"), "aceaceace");

    // A method added later reaches a class whose miss was cached.
    run("function PingF.onPing() pings = pings .. 'f' end pings = ''");
    objects[5]->callLuaField<void>("onPing");
    // PingB still has no handler, so the new method of PingF must not show up here; only one 'f'
    // is recorded.
    objects[1]->callLuaField<void>("onPing");
    EXPECT_EQ(eval("return pings"), "f");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectEventsTest, AFieldGetterSuppliesTheHandler)
{
    // The outer function is the getter, called with the widget; the inner one it returns is the
    // handler, which receives the object and the event's argument.
    run("EventWidget_fieldgetters.onHoverChange = function(w) return function(self, hovered) seen = hovered end end");
    m_widget->callLuaField<void>("onHoverChange", true);
    EXPECT_EQ(eval("return seen"), "true");
}

TEST_F(LuaObjectEventsTest, GlobalEvents)
{
    // A table that does not exist yet, or has no handler: nothing happens.
    g_lua.callGlobalField("g_game", "onOpcode", 1, 2);
    g_lua.registerGlobalTable("g_game");
    g_lua.callGlobalField("g_game", "onOpcode", 1, 2);

    run("function g_game.onConnectionError(message, code) got = tostring(message) .. code end");
    // Global events pass no object, so the message is the handler's first parameter.
    g_lua.callGlobalField("g_game", "onConnectionError", std::string("refused"), 111);
    EXPECT_EQ(eval("return got"), "refused111");

    run("g_game.onOpcode = 5");
    // A field that is present but no function is an error for the log, unlike a missing one; the
    // caller sees no exception.
    g_lua.callGlobalField("g_game", "onOpcode", 1, 2);
    const std::vector<std::string> errors = logged(Fw::LogLuaError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("protected lua call failed: LUA ERROR: attempt to call a non function value"));
    EXPECT_THAT(errors[0], HasSubstr("stack traceback:"));

    run("g_broken = 7");
    g_lua.callGlobalField("g_broken", "onAnything");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectEventsTest, CallHandlersPadsAndChecksResults)
{
    g_lua.evaluateExpression("{function() return false end, 'not a function'}");
    // The caller gets the two results it asked for even though the second entry cannot be called:
    // nils fill the places, so the pop below can rely on the count.
    EXPECT_EQ(g_lua.callHandlers(0, 2), 2);
    EXPECT_TRUE(g_lua.isNil(-1));
    EXPECT_TRUE(g_lua.isNil(-2));
    g_lua.pop(2);
    ASSERT_EQ(logged(Fw::LogLuaError).size(), 1u);
    EXPECT_THAT(logged(Fw::LogLuaError).back(), HasSubstr("attempt to call a non function"));

    // The handler is pushed first and its arguments after it, in order: 2 and 3 give 5.
    g_lua.evaluateExpression("function(a, b) return a + b end");
    g_lua.pushInteger(2);
    g_lua.pushInteger(3);
    EXPECT_EQ(g_lua.callHandlers(2, 1), 1);
    EXPECT_EQ(g_lua.popInteger(), 5);

    g_lua.evaluateExpression("function() end");
    EXPECT_EQ(g_lua.callHandlers(0, 1), 1);
    g_lua.pop();
    // The log is read from the start of the test, so this count includes the error from the first
    // part.
    ASSERT_EQ(logged(Fw::LogLuaError).size(), 2u);
    EXPECT_THAT(logged(Fw::LogLuaError).back(),
                HasSubstr("function call didn't return the expected number of results"));
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaObjectEventsTest, EventsAfterTheStateIsClosedDoNothing)
{
    run("widget.onClick = function() return true end");
    g_lua.closeLuaState();
    // The handler went away with its state, so the call has to answer false without touching Lua.
    EXPECT_FALSE(m_widget->callLuaField("onClick", Point()));
    g_lua.callGlobalField("g_game", "onGameStart");
    g_lua.init(); // for the fixture's tear-down
}
