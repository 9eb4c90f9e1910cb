/*
 * Pins down how Lua values turn into C++ values and back through luavalue_cast and push_luavalue.
 * The cast helper evaluates a Lua expression and reads the result as a C++ type, while pushed
 * sends a C++ value the other way and returns the text that a Lua script makes of it. Both work on
 * the shared g_lua stack, so a test that pushes values itself has to pop them again before it
 * calls cast, which expects an empty stack at its end. The later tests use g_lua directly for
 * objects, failing casts and callbacks.
 */
#include "LuaFixture.h"

#include "framework/lua/LuaException.h"
#include "framework/markup/QvMLNode.h"
#include "framework/markup/QvUIVariables.h"

#include <deque>
#include <gmock/gmock.h>
#include <map>
#include <optional>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Widget and Creature are siblings under LuaObject, so an object of one is a valid Lua object but
// never an instance of the other. The Objects test depends on that.
class Widget : public LuaObject
{};

class Creature : public LuaObject
{};

class LuaValueCastsTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<Widget>();
        g_lua.registerClass<Creature>();
    }

    /// The value of a Lua expression read as T; nullopt when the cast fails.
    template <typename T> std::optional<T> cast(const std::string& expression)
    {
        // Leaves exactly one value on the stack, which the single pop below removes again.
        g_lua.evaluateExpression(expression);
        T out{};
        const bool ok = luavalue_cast(-1, out);
        g_lua.pop();
        // Catches a cast that leaves keys or fields behind after reading a table, as well as one
        // that pops too much.
        EXPECT_EQ(g_lua.stackSize(), 0) << expression;
        return ok ? std::optional<T>(out) : std::nullopt;
    }

    /// A pushed value as a script sees it, through a serializer written in Lua.
    template <typename T> std::string pushed(const T& value)
    {
        // Tables are written recursively with their keys sorted as text, because pairs gives no
        // fixed order. Point(3, -4) thus reads "{x=number:3,y=number:-4}". In a list of ten or
        // more entries, key 10 would come before key 2.
        run("function show(v) if type(v) ~= 'table' then return type(v) .. ':' .. tostring(v) end "
            "local keys = {} for k in pairs(v) do keys[#keys + 1] = k end "
            "table.sort(keys, function(a, b) return tostring(a) < tostring(b) end) "
            "local parts = {} for _, k in ipairs(keys) do parts[#parts + 1] = tostring(k) .. '=' .. show(v[k]) end "
            "return '{' .. table.concat(parts, ',') .. '}' end");
        g_lua.getGlobal("show");
        // The function show takes one argument, so the value has to occupy one stack slot. A bare
        // tuple of two elements pushes two and cannot be passed through this helper.
        EXPECT_EQ(push_luavalue(value), 1);
        g_lua.safeCall(1, 1);
        return g_lua.popString();
    }
};

} // namespace

TEST_F(LuaValueCastsTest, Numbers)
{
    // Fractions are cut towards zero, so -3.9 gives -3 and not -4. Nil succeeds with 0, whereas
    // text that is no number fails, and the nullopt keeps that apart from a real 0.
    const std::vector<std::pair<std::string, std::optional<int>>> ints = {
        {"12", 12}, {"'12'", 12}, {"nil", 0},           {"'abc'", std::nullopt},
        {"3.9", 3}, {"-3.9", -3}, {"{}", std::nullopt}, {"true", std::nullopt},
        {"0", 0},   {"'0'", 0}};
    for (const auto& [expression, expected] : ints)
        EXPECT_EQ(cast<int>(expression), expected) << expression;

    EXPECT_EQ(cast<double>("'1.5'"), 1.5);
    EXPECT_EQ(cast<double>("nil"), 0.0);
    EXPECT_EQ(cast<double>("'x'"), std::nullopt);
    EXPECT_EQ(cast<float>("0.25"), 0.25f);
    // Narrow unsigned types keep the low bits: 257 is 256 + 1 and gives 1, just as 65537 is 65536
    // + 1.
    EXPECT_EQ(cast<uint8_t>("257"), uint8_t(1));
    EXPECT_EQ(cast<uint16_t>("65537"), uint16_t(1));
    EXPECT_EQ(cast<uint32_t>("4294967295"), 4294967295u);
    EXPECT_EQ(cast<uint32_t>("-1"), 4294967295u);
    // Unlike the narrow types, a value far beyond the 64-bit range stops at the largest integer
    // instead of wrapping.
    EXPECT_EQ(cast<int64_t>("1e300"), INT64_MAX);
    EXPECT_EQ(cast<Fw::LogLevel>("3"), Fw::LogError);

    // This value lies above the signed 32-bit range. Going through an int on the way would show up
    // as -1.
    EXPECT_EQ(pushed(4294967295u), "number:4294967295");
    EXPECT_EQ(pushed(-7), "number:-7");
    EXPECT_EQ(pushed(Fw::LogLuaError), "number:4");
    EXPECT_EQ(pushed(2.5), "number:2.5");
}

TEST_F(LuaValueCastsTest, BooleansAndTextNeverFail)
{
    // Follows Lua's own truth rule, in which only nil and false are false, so the number 0 is
    // true.
    EXPECT_EQ(cast<bool>("0"), true);
    EXPECT_EQ(cast<bool>("nil"), false);
    EXPECT_EQ(cast<bool>("false"), false);
    EXPECT_EQ(cast<std::string>("{}"), "");
    EXPECT_EQ(cast<std::string>("12"), "12");
    // The length 3 is given explicitly because a plain C string would end at the zero byte and
    // compare only "a".
    EXPECT_EQ(cast<std::string>("'a\\0b'"), std::string("a\0b", 3));

    // The 10 bytes are the 7 of "string:" plus the 3 of the value.
    EXPECT_EQ(pushed(std::string("a\0b", 3)), std::string("string:a\0b", 10));
    EXPECT_EQ(pushed(static_cast<const char*>(nullptr)), "nil:nil");
    EXPECT_EQ(pushed(true), "boolean:true");
}

TEST_F(LuaValueCastsTest, Geometry)
{
    EXPECT_EQ(cast<Point>("'10 20'"), Point(10, 20));
    // The whole text has to match, so one trailing space is enough to make the cast fail.
    EXPECT_EQ(cast<Point>("'10 20 '"), std::nullopt);
    EXPECT_EQ(cast<Point>("'10'"), std::nullopt);
    EXPECT_EQ(cast<Point>("10"), std::nullopt);
    // A field absent from the table counts as 0 and does not fail the cast.
    EXPECT_EQ(cast<Point>("{x = 5}"), Point(5, 0));
    EXPECT_EQ(cast<Point>("nil"), Point(0, 0));
    EXPECT_EQ(cast<Point>("true"), std::nullopt);

    EXPECT_EQ(cast<Size>("nil"), Size(-1, -1));
    EXPECT_EQ(cast<Size>("{width = 3, height = 4}"), Size(3, 4));
    // Text is looked up as a variable before it is read as a size, and the two casts below show
    // that the name works with or without the "$var-" prefix.
    g_qvUIVars.setQvUIVar("panelSize", "30 40");
    EXPECT_EQ(cast<Size>("'$var-panelSize'"), Size(30, 40));
    EXPECT_EQ(cast<Size>("'panelSize'"), Size(30, 40));

    const std::optional<Rect> rect = cast<Rect>("{x = 1, y = 2, width = 10, height = 20}");
    ASSERT_TRUE(rect);
    EXPECT_EQ(rect->left(), 1);
    EXPECT_EQ(rect->top(), 2);
    // Right and bottom are the last pixels inside the rectangle: 1 + 10 - 1 = 10 and 2 + 20 - 1 =
    // 21.
    EXPECT_EQ(rect->right(), 10);
    EXPECT_EQ(rect->bottom(), 21);
    EXPECT_EQ(pushed(*rect), "{height=number:20,width=number:10,x=number:1,y=number:2}");
    EXPECT_EQ(cast<Rect>("'1 2 3 4'"), Rect(1, 2, 3, 4));
    EXPECT_EQ(cast<Rect>("nil"), Rect());
    EXPECT_EQ(pushed(Point(3, -4)), "{x=number:3,y=number:-4}");
    EXPECT_EQ(pushed(Size(5, 6)), "{height=number:6,width=number:5}");
}

TEST_F(LuaValueCastsTest, Colors)
{
    // A missing alpha becomes 0 and not 255, so a table with only r, g and b yields a fully
    // transparent colour.
    EXPECT_EQ(cast<Color>("{r = 255, g = 0, b = 0}"), Color(255, 0, 0, 0));
    EXPECT_EQ(cast<Color>("nil"), Color::white);
    // Channels wrap to a byte, and 256 leaves 0.
    EXPECT_EQ(cast<Color>("{r = 256}"), Color(0, 0, 0, 0));
    EXPECT_EQ(cast<Color>("'red'"), Color::red);
    EXPECT_EQ(cast<Color>("'#00ff0080'"), Color(0, 255, 0, 128));
    EXPECT_EQ(cast<Color>("'#00ff0'"), std::nullopt);
    EXPECT_EQ(cast<Color>("{}"), Color(0, 0, 0, 0));
    EXPECT_EQ(cast<Color>("false"), std::nullopt);
    // Float channels are scaled by 255 and cut, not rounded: 0.999 gives 254.7 and so 254, 0.5
    // gives 127.5 and so 127.
    EXPECT_EQ(pushed(Color(0.999f, 0.0f, 1.0f, 0.5f)), "{a=number:127,b=number:255,g=number:0,r=number:254}");

    // A colour pushed and read back keeps its four bytes.
    g_lua.pushNil();
    push_luavalue(Color(12, 34, 56, 78));
    Color back;
    ASSERT_TRUE(luavalue_cast(-1, back));
    EXPECT_EQ(back, Color(12, 34, 56, 78));
    g_lua.pop(2);
}

TEST_F(LuaValueCastsTest, MarkupNumbersKeepTheirValueAndNonNumbersStayText)
{
    // Whole numbers outside the 32-bit range must neither wrap nor turn into text. The 30-digit
    // case looks shortened only because tostring prints 14 significant digits. For "-0" the sign
    // is lost, and a lone "-" is no number.
    const std::pair<std::string, std::string> cases[] = {
        {"2147483647", "number:2147483647"},
        {"2147483648", "number:2147483648"},
        {"-3000000000", "number:-3000000000"},
        {"123456789012345678901234567890", "number:1.2345678901235e+29"},
        {"-0", "number:0"},
        {"-", "string:-"},
        {"-2.5", "number:-2.5"},
    };
    for (const auto& [text, expected] : cases) {
        const QvMLNodePtr node = QvMLNode::create();
        node->addChild(QvMLNode::create("v", text));
        EXPECT_EQ(pushed(node), "{v=" + expected + "}") << text;
    }
}

TEST_F(LuaValueCastsTest, MarkupNodes)
{
    const QvMLNodePtr node = QvMLNode::create();
    // The values cover each way a text is typed: digits with at most one inner point become
    // numbers, "1.2.3" and "5." stay text, "true" becomes a boolean, and surrounding quotes are
    // dropped.
    for (const auto& [tag, value] : std::vector<std::pair<std::string, std::string>>{
             {"a", "1"}, {"b", "1.5"}, {"c", "-2"}, {"d", "1.2.3"}, {"e", "5."}, {"f", "true"}, {"g", "\"quoted\""}})
        node->addChild(QvMLNode::create(tag, value));
    const QvMLNodePtr nested = QvMLNode::create("h", true);
    nested->addChild(QvMLNode::create("", true));
    nested->addChild(QvMLNode::create("x", "1"));
    node->addChild(nested);
    const QvMLNodePtr empty = QvMLNode::create("i", true);
    // The only child has neither tag nor value, so node i has nothing to show and is absent from
    // the expected table.
    empty->addChild(QvMLNode::create());
    node->addChild(empty);
    EXPECT_EQ(pushed(node), "{a=number:1,b=number:1.5,c=number:-2,d=string:1.2.3,e=string:5.,f=boolean:true,"
                            "g=string:quoted,h={x=number:1}}");

    // Children without tags are numbered from 1 in the order they were written, which makes the
    // node a Lua list.
    const QvMLNodePtr list = QvMLNode::create();
    list->writeIn("first");
    list->writeIn("second");
    EXPECT_EQ(pushed(list), "{1=string:first,2=string:second}");
    EXPECT_EQ(pushed(QvMLNodePtr()), "nil:nil");

    const std::optional<QvMLNodePtr> read = cast<QvMLNodePtr>("{'p', 'q'}");
    ASSERT_TRUE(read);
    ASSERT_EQ((*read)->children().size(), 2u);
    EXPECT_EQ((*read)->children()[0]->tag(), "1");
    EXPECT_TRUE((*read)->children()[0]->isUnique());
    EXPECT_EQ((*read)->children()[1]->rawValue(), "q");

    const std::optional<QvMLNodePtr> tree = cast<QvMLNodePtr>("{flag = false, sub = {deep = 3}}");
    ASSERT_TRUE(tree);
    EXPECT_EQ((*tree)->get("flag")->rawValue(), "false");
    EXPECT_EQ((*tree)->get("sub")->get("deep")->rawValue(), "3");
    EXPECT_EQ(cast<QvMLNodePtr>("'text'"), std::nullopt);
    // A table that holds itself has no node form.
    EXPECT_EQ(cast<QvMLNodePtr>("(function() local t = {a = 1} t.self = t return t end)()"), std::nullopt);
}

TEST_F(LuaValueCastsTest, Objects)
{
    auto creature = std::make_shared<Creature>();
    push_luavalue(creature);
    // Starts out non-null on purpose: a cast to the wrong class reports success, but it has to
    // clear the pointer and not leave the old object in it.
    std::shared_ptr<Widget> widget = std::make_shared<Widget>();
    EXPECT_TRUE(luavalue_cast(-1, widget));
    EXPECT_EQ(widget, nullptr);
    std::shared_ptr<Creature> same;
    EXPECT_TRUE(luavalue_cast(-1, same));
    EXPECT_EQ(same, creature);
    g_lua.pop();

    EXPECT_EQ(cast<std::shared_ptr<Creature>>("nil"), std::shared_ptr<Creature>());
    EXPECT_EQ(cast<std::shared_ptr<Creature>>("{}"), std::nullopt);
    // A file handle is userdata too, but not one that holds a LuaObject, so being userdata is not
    // enough for the cast.
    EXPECT_EQ(cast<std::shared_ptr<Creature>>("io.stdout"), std::nullopt);
    EXPECT_EQ(cast<LuaObjectPtr>("print"), std::nullopt);

    EXPECT_EQ(pushed(std::shared_ptr<Creature>()), "nil:nil");
    // The null in the middle has to keep its place as nil at index 2, so that the third object is
    // still found at index 3.
    const std::vector<std::shared_ptr<Creature>> objects{creature, nullptr, creature};
    EXPECT_EQ(eval("return 1"), "1");
    g_lua.getGlobal("type");
    push_luavalue(objects);
    g_lua.pushValue(-1);
    g_lua.rawGeti(2);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    g_lua.rawGeti(3);
    EXPECT_EQ(g_lua.toObject(), creature);
    g_lua.pop(3);
}

TEST_F(LuaValueCastsTest, ListsTuplesAndMaps)
{
    EXPECT_EQ(pushed(std::vector<std::string>{"a", "b"}), "{1=string:a,2=string:b}");
    EXPECT_EQ(pushed(std::deque<uint32_t>{1, 2147483648u}), "{1=number:1,2=number:2147483648}");
    // Inside a list a tuple becomes a table of its own, while a tuple pushed directly, as further
    // below, spreads over several stack slots and returns their number.
    EXPECT_EQ(pushed(std::vector<std::tuple<int, std::string, bool>>{{1, "x", true}}),
              "{1={1=number:1,2=string:x,3=boolean:true}}");
    EXPECT_EQ(pushed(std::vector<std::vector<std::string>>{{"a"}, {"b", "c"}}),
              "{1={1=string:a},2={1=string:b,2=string:c}}");
    EXPECT_EQ(pushed(std::map<std::string, int>{{"k", 1}}), "{k=number:1}");
    EXPECT_EQ(pushed(std::optional<int>()), "nil:nil");

    EXPECT_EQ(push_luavalue(std::tuple<std::vector<int>, int>({1, 2}, 3)), 2);
    EXPECT_EQ(g_lua.popInteger(), 3);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.pop();

    g_lua.evaluateExpression("{'a', 2, x = 'b'}");
    std::vector<std::string> strings = g_lua.valueAt<std::vector<std::string>>();
    // The cast collects the values under all keys, x included, in traversal order. Sorting makes
    // the comparison independent of that order.
    std::sort(strings.begin(), strings.end());
    EXPECT_THAT(strings, ElementsAre("2", "a", "b"));
    g_lua.pop();

    // Maps of texts: number keys become their text without derailing the traversal (a key converted
    // in place is no longer found by `next`); keys with no text are skipped, values with none are "".
    g_lua.evaluateExpression("{'a', 'b', 'c', [2.5] = 3, x = 'y', on = true, [true] = 'z', [{}] = 'w'}");
    using Texts = std::map<std::string, std::string>;
    EXPECT_EQ(g_lua.valueAt<Texts>(),
              (Texts{{"1", "a"}, {"2", "b"}, {"3", "c"}, {"2.5", "3"}, {"x", "y"}, {"on", ""}}));
    EXPECT_EQ(g_lua.stackSize(), 1);
    g_lua.pop();
    g_lua.pushInteger(1);
    // A number is no table, so valueAt throws. The value stays on the stack and still has to be
    // popped.
    EXPECT_THROW(g_lua.valueAt<Texts>(), LuaBadValueCastException);
    g_lua.pop();
}

TEST_F(LuaValueCastsTest, FailedPopsThrowAndKeepTheValue)
{
    g_lua.newTable();
    try {
        g_lua.popValue<int>();
        FAIL();
    } catch (const LuaBadValueCastException& e) {
        EXPECT_THAT(e.what(), StartsWith("LUA ERROR: attempt to cast a 'table' lua value to 'int'"));
        EXPECT_THAT(e.what(), HasSubstr("stack traceback:"));
    }
    // A failed popValue does not remove the value, so whoever catches the exception must pop it.
    EXPECT_EQ(g_lua.stackSize(), 1);
    g_lua.pop();

    // Through a native function: the script's pcall sees the wrapped message.
    g_lua.registerGlobalFunction("wantsInt", [](LuaInterface* lua) {
        lua->pushInteger(lua->popValue<int>());
        return 1;
    });
    // The exception must not pass through the Lua call as a C++ exception. It arrives as a Lua
    // error, which pcall turns into false and a message.
    const std::vector<std::string> results = run("return pcall(wantsInt, {})");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0], "false");
    EXPECT_THAT(results[1], StartsWith("C++ call failed: LUA ERROR: attempt to cast a 'table' lua value to 'int'"));
}

TEST_F(LuaValueCastsTest, LuaFunctionsBecomeWeakCallbacks)
{
    std::function<void(Fw::LogLevel, const std::string&, int64_t)> handler;
    // The global name keeps this function alive for as long as the callback is used. Its two
    // return values check that a void callback discards results and leaves the stack empty.
    run("received = nil function keep(level, line, time) received = level .. '|' .. line .. '|' .. time return 1, 2 "
        "end");
    g_lua.getGlobal("keep");
    handler = g_lua.popValue<decltype(handler)>();
    ASSERT_TRUE(handler);
    handler(Fw::LogWarning, "line", 1234);
    EXPECT_EQ(eval("return received"), "2|line|1234");
    EXPECT_EQ(g_lua.stackSize(), 0);

    // Begins as a callable function, so the test can see that nil empties it.
    std::function<void()> empty = [] {};
    g_lua.pushNil();
    EXPECT_TRUE(luavalue_cast(-1, empty));
    EXPECT_FALSE(empty);
    g_lua.pop();
    g_lua.newTable();
    EXPECT_THROW(g_lua.popValue<std::function<void()>>(), LuaBadValueCastException);
    g_lua.pop();

    // Failures are logged at level Error, never thrown at the holder.
    g_lua.evaluateExpression("function() error('callback broke') end");
    std::function<void()> failing = g_lua.popValue<std::function<void()>>();
    // No collection has been forced yet, so the function can still run and its own error is the
    // one that gets logged.
    failing();
    g_lua.evaluateExpression("function() end");
    std::function<void()> expired = g_lua.popValue<std::function<void()>>();
    // Nothing in Lua refers to the second function and the callback holds it only weakly, so the
    // collection removes it and the next call finds it expired.
    g_lua.collectGarbage();
    expired();
    const std::vector<std::string> errors = logged(Fw::LogError);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_THAT(errors[0], HasSubstr("lua function callback failed: LUA ERROR:\n"));
    EXPECT_THAT(errors[0], HasSubstr("callback broke"));
    EXPECT_THAT(errors[1], HasSubstr("lua function callback failed: LUA ERROR: attempt to call an expired lua "
                                     "function from C++,did you forget to hold a reference for that function?"));
    EXPECT_EQ(g_lua.stackSize(), 0);
}
