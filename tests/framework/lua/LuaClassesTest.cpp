/*
 * Exercises how C++ classes appear to Lua: their global tables, inherited methods, own fields,
 * getters and setters, object identity, collection and resistance to misuse. The fixture registers
 * a small hierarchy in each test's fresh state; objects are then exposed as globals and used from
 * script text, while the C++ side checks fields, counters and the stack. Member lookup tries a
 * getter, then an own field, then the methods of the class and its bases, and remembers the names
 * a class lacks. Several tests end by requiring an empty stack, since a leftover value would
 * disturb later calls.
 */
#include "LuaFixture.h"

#include "framework/lua/LuaClassInfo.h"
#include "framework/lua/LuaException.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class TestBase : public LuaObject
{
public:
    int value = 0;
};

class TestDerived : public TestBase
{};

class TestOther : public LuaObject
{};

// Left out of the fixture's registration on purpose, so that pushing an instance finds no
// metatable.
class TestUnregistered : public TestBase
{};

/// A member call as scripts make it: the arguments cut or padded to the object and `extra` values.
std::shared_ptr<TestBase> takeSelf(LuaInterface* lua, int extra)
{
    // Makes the stack exactly the object plus `extra` values: with extra = 1, a call without
    // arguments becomes two nils, and surplus arguments are dropped from the top.
    while (lua->stackSize() > extra + 1)
        lua->pop();
    while (lua->stackSize() < extra + 1)
        lua->pushNil();
    // Moves the object from the bottom to the top, where popValue reads it. With one argument the
    // stack goes from [self, v] to [v, self], and the pop leaves [v] for the caller.
    lua->pushValue(1);
    lua->remove(1);
    auto self = lua->popValue<std::shared_ptr<TestBase>>();
    // An empty pointer stands both for nil and for an object of an unrelated class; values that
    // are no objects at all already fail in the cast above.
    if (!self)
        throw LuaException("failed to call a member function because the passed object is nil", -1);
    return self;
}

class LuaClassesTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        g_lua.registerClass<TestBase>();
        g_lua.registerClass<TestDerived, TestBase>();
        g_lua.registerClass<TestOther>();
        // getValue and setValue are registered on the base alone, so calling them on a TestDerived
        // goes through the inherited lookup.
        g_lua.registerClassMemberFunction<TestBase>("getValue", [](LuaInterface* lua) {
            lua->pushInteger(takeSelf(lua, 0)->value);
            return 1;
        });
        g_lua.registerClassMemberFunction<TestBase>("setValue", [](LuaInterface* lua) {
            auto self = takeSelf(lua, 1);
            // takeSelf has already removed the object, so the new value is on top of the stack, or
            // nil if the script passed none.
            self->value = lua->popValue<int>();
            return 0;
        });
        g_lua.registerClassMemberFunction<TestDerived>("twice", [](LuaInterface* lua) {
            lua->pushInteger(2 * takeSelf(lua, 0)->value);
            return 1;
        });
    }

    /// Pushes the object into the global of that name.
    void expose(const std::string& name, const LuaObjectPtr& object)
    {
        g_lua.pushObject(object);
        g_lua.setGlobal(name);
    }
};

} // namespace

TEST_F(LuaClassesTest, ClassNamesAreBareAndGlobalTablesExist)
{
    // The test classes sit in an unnamed namespace, yet the name carries no qualifier; the names
    // of the global tables are built on this bare form.
    EXPECT_EQ(LuaObject::classNameOf(typeid(TestDerived)), "TestDerived");
    EXPECT_EQ(LuaObject::classNameOf(typeid(LuaObject)), "LuaObject");
    expose("obj", std::make_shared<TestDerived>());
    EXPECT_EQ(eval("return obj:getClassName()"), "TestDerived");
    EXPECT_EQ(eval("return type(TestDerived) .. type(TestDerived_fieldgetters) .. type(TestDerived_fieldsetters) "
                   ".. type(TestDerived_mt)"),
              "tabletabletabletable");
    EXPECT_EQ(eval("return TestDerived_mt.methods == TestDerived and "
                   "TestDerived_mt.fieldgetters == TestDerived_fieldgetters"),
              "true");
    // LuaObject is the root, so its tables have no base to fall back on. The class table does have
    // a metatable, otherwise indexing the result of getmetatable would raise an error.
    EXPECT_EQ(eval("return getmetatable(LuaObject_fieldsetters) == nil and "
                   "getmetatable(LuaObject).__index == nil"),
              "true");
}

TEST_F(LuaClassesTest, MethodsOwnFieldsGettersAndSetters)
{
    auto object = std::make_shared<TestDerived>();
    object->value = 21;
    expose("obj", object);
    expose("other", std::make_shared<TestDerived>());

    // Own and base-class methods, called as methods and through the class table.
    EXPECT_EQ(eval("return obj:twice()"), "42");
    EXPECT_EQ(eval("return obj:getValue()"), "21");
    EXPECT_EQ(eval("obj:setValue(5) return TestBase.getValue(obj)"), "5");
    EXPECT_EQ(object->value, 5);

    // Own fields belong to one object; numbers and other keys are looked up by their text.
    EXPECT_EQ(eval("obj.x = 5 return obj.x, other.x"), "5");
    // This needs its own chunk, because eval dropped the second result of the one before.
    EXPECT_EQ(eval("return other.x"), "nil");
    // The number 1 is looked up as the text '1' and finds 'one', while true has no text and is
    // looked up as the empty string, which finds 'empty'.
    EXPECT_EQ(eval("obj['1'] = 'one' obj[''] = 'empty' return obj[1] .. obj[true]"), "oneempty");
    EXPECT_TRUE(object->hasLuaField("x"));

    // An own field shadows a method, a getter shadows both; getters of the base serve derived objects.
    EXPECT_EQ(eval("obj.getValue = 'shadowed' return obj.getValue, type(other.getValue)"), "shadowed");
    EXPECT_EQ(eval("TestBase_fieldgetters.getValue = function(o) return 'getter' end return obj.getValue"), "getter");
    // The factor of ten shows that the assignment went through the setter: 4 arrives as 40. It
    // calls TestBase.setValue with the object, so the C++ field changes.
    EXPECT_EQ(eval("TestBase_fieldsetters.value = function(o, v) TestBase.setValue(o, v * 10) end obj.value = 4 "
                   "return TestBase.getValue(obj)"),
              "40");
    // A setter consumes the assignment; no own field of that name is stored beside it.
    EXPECT_FALSE(object->hasLuaField("value"));

    // A failing getter is logged and reads as nil; the script goes on.
    EXPECT_EQ(eval("TestBase_fieldgetters.broken = function(o) error('getter broke') end return obj.broken"), "nil");
    const std::vector<std::string> errors = logged(Fw::LogLuaError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("protected lua call failed: LUA ERROR:\n"));
    EXPECT_THAT(errors[0], HasSubstr("getter broke"));
}

TEST_F(LuaClassesTest, EqualityComparesObjectsNotUserdata)
{
    auto object = std::make_shared<TestDerived>();
    expose("a", object);
    expose("b", object);
    expose("c", std::make_shared<TestDerived>());
    // Each push creates a new userdata, so a and b are equal through __eq but not under rawequal.
    // Table keys compare raw, hence the same object fills two entries and n ends at 2.
    EXPECT_EQ(eval("local t = {[a] = 1, [b] = 2} local n = 0 for _ in pairs(t) do n = n + 1 end "
                   "return tostring(a == b) .. tostring(rawequal(a, b)) .. tostring(a == c) .. n"),
              "truefalsefalse2");
}

TEST_F(LuaClassesTest, CollectedUserdataReleaseTheirObjects)
{
    // A weak pointer lets the test see when the last owner is gone without being an owner itself.
    std::weak_ptr<TestDerived> watched;
    {
        auto object = std::make_shared<TestDerived>();
        watched = object;
        expose("a", object);
        expose("b", object);
        g_lua.pushObject(object);
        object->pushLuaMember("getValue");
        // Removes the pushed object and the method, but the userdata still counts until Lua
        // collects it.
        g_lua.pop(2);
    }
    // Three pushes gave three userdata: a, b and the popped one. Looking up the method added none.
    EXPECT_EQ(g_lua.getObjectUserdataCount(), 3);
    run("a = nil");
    g_lua.collectGarbage();
    // The collection took a and the popped userdata; the one in b still owns the object.
    EXPECT_EQ(g_lua.getObjectUserdataCount(), 1);
    EXPECT_FALSE(watched.expired());
    run("b = nil");
    g_lua.collectGarbage();
    EXPECT_EQ(g_lua.getObjectUserdataCount(), 0);
    EXPECT_TRUE(watched.expired());
}

TEST_F(LuaClassesTest, ObjectsOwnFieldsLiveInTheirTable)
{
    auto object = std::make_shared<TestDerived>();
    EXPECT_FALSE(object->hasLuaField("onClick"));
    object->getLuaField("onClick");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    // Asking for a field must not create the fields table, so the reference keeps its unset value
    // of -1.
    EXPECT_EQ(object->getFieldsTableRef(), -1);

    g_lua.pushInteger(1);
    object->setLuaField("onClick");
    EXPECT_TRUE(object->hasLuaField("onClick"));
    // Storing nil removes the field, as in any Lua table.
    g_lua.pushNil();
    object->setLuaField("onClick");
    EXPECT_FALSE(object->hasLuaField("onClick"));
    // The filter keeps a removed name's bits. Set bits therefore mean only that a name may be
    // present, and the table has the final word.
    EXPECT_EQ(object->getFieldNameFilter() & LuaObject::fieldNameBits("onClick"), LuaObject::fieldNameBits("onClick"));

    // Keys stored straight into the table that getFieldsTable hands out are seen too.
    expose("obj", object);
    run("obj:getFieldsTable().direct = true");
    // This write bypasses setLuaField, so a name filter that knew only of setLuaField would
    // wrongly report the field as absent.
    EXPECT_TRUE(object->hasLuaField("direct"));
    EXPECT_THAT(eval("return select(2, pcall(LuaObject.getFieldsTable))"),
                HasSubstr("failed to call a member function because the passed object is nil"));

    // Releasing the table must reset the filter with it, and the object is then as it was before
    // its first field.
    object->releaseLuaFieldsTable();
    EXPECT_EQ(object->getFieldsTableRef(), -1);
    EXPECT_EQ(object->getFieldNameFilter(), 0u);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassesTest, PushLuaMemberFollowsTheLookupOrderAndCachesMisses)
{
    auto object = std::make_shared<TestDerived>();
    auto other = std::make_shared<TestOther>();

    // True means that exactly one value was pushed, which the caller has to pop; on false the
    // stack is unchanged.
    ASSERT_TRUE(object->pushLuaMember("getValue"));
    EXPECT_TRUE(g_lua.isFunction());
    g_lua.pop();

    // Asked again, a miss is answered from the names the class last lacked, which the changes below
    // must reach as well.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(object->pushLuaMember("onMissing"));
    EXPECT_EQ(g_lua.stackSize(), 0);
    // Misses are kept per class, so a name that TestDerived lacks says nothing about TestOther.
    EXPECT_TRUE(object->getClassInfo().missingMembers.contains("onMissing"));
    EXPECT_FALSE(other->getClassInfo().missingMembers.contains("onMissing"));

    // An own field set after its name was found missing from the class.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(object->pushLuaMember("onLater"));
    g_lua.pushString("later");
    object->setLuaField("onLater");
    // The cached miss covers only the class. Own fields have to be consulted before it, or this
    // value would stay hidden.
    ASSERT_TRUE(object->pushLuaMember("onLater"));
    EXPECT_EQ(g_lua.popString(), "later");

    // A method added from Lua raises the class-table version once and is then found.
    const uint64_t version = g_lua.getClassTableVersion();
    run("function TestBase.onMissing(self) return 1 end");
    EXPECT_EQ(g_lua.getClassTableVersion(), version + 1);
    run("TestBase.onMissing = function(self) return 2 end");
    // Replacing a function that exists already does not raise the version: Lua calls __newindex
    // only for absent keys, and no cached miss can be wrong about a name that was found.
    EXPECT_EQ(g_lua.getClassTableVersion(), version + 1);
    for (int i = 0; i < 2; ++i) {
        // Looked up twice, so that both the first search after the change and the repeated one are
        // covered.
        ASSERT_TRUE(object->pushLuaMember("onMissing"));
        g_lua.pop();
    }

    // An own field shadows the method, a getter shadows both.
    g_lua.pushString("own");
    object->setLuaField("onMissing");
    ASSERT_TRUE(object->pushLuaMember("onMissing"));
    EXPECT_EQ(g_lua.popString(), "own");
    run("TestDerived_fieldgetters.onMissing = function(o) return 'from getter' end");
    // The lookup runs the getter and pushes what it returned, not the getter function itself.
    ASSERT_TRUE(object->pushLuaMember("onMissing"));
    EXPECT_EQ(g_lua.popString(), "from getter");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaClassesTest, ForeignValuesAreNeverReadAsObjects)
{
    expose("obj", std::make_shared<TestDerived>());
    expose("stranger", std::make_shared<TestOther>());
    // Covers a library's userdata, the holder stored as a native function's first upvalue, a bare
    // userdata with an empty metatable, a table and a number. Each must fail the cast instead of
    // having its memory read as an object.
    for (const char* value :
         {"io.stdout", "(select(2, debug.getupvalue(TestBase.getValue, 1)))", "newproxy(true)", "{}", "1"}) {
        const std::string message = eval(std::string("return select(2, pcall(TestBase.getValue, ") + value + "))");
        EXPECT_THAT(message, StartsWith("C++ call failed: LUA ERROR: attempt to cast a '")) << value;
        EXPECT_THAT(message, HasSubstr("lua value to 'std::shared_ptr<")) << value;
    }
    // An object of another class and nil are empty objects, refused by the member call.
    for (const char* value : {"stranger", "nil"}) {
        // These two pass the cast as an empty pointer, and it is takeSelf that refuses them, hence
        // the different message.
        EXPECT_THAT(eval(std::string("return select(2, pcall(TestBase.getValue, ") + value + "))"),
                    HasSubstr("failed to call a member function because the passed object is nil"))
            << value;
    }
    g_lua.getGlobal("io");
    g_lua.getField("stdout");
    EXPECT_EQ(g_lua.toObject(-1), nullptr);
    g_lua.pop(2);
}

TEST_F(LuaClassesTest, PushingAnUnregisteredClassIsFatal)
{
    // The push runs in a child process, whose exit does not end the test program. The text is a
    // regular expression matched against the child's error output, so the plus signs and the
    // question mark are escaped.
    EXPECT_EXIT(g_lua.pushObject(std::make_shared<TestUnregistered>()), ::testing::ExitedWithCode(255),
                "metatable for class 'TestUnregistered' not found, did you bind the C\\+\\+ class\\?");
}

TEST_F(LuaClassesTest, MetamethodsCalledDirectlyWithWrongArgumentsAreHarmless)
{
    expose("obj", std::make_shared<TestDerived>());
    const std::vector<std::string> calls = {
        "getmetatable(obj).__index()",
        "getmetatable(obj).__index(1, 2)",
        "getmetatable(obj).__newindex()",
        "getmetatable(obj).__newindex({}, 'k', 1)",
        "getmetatable(obj).__eq()",
        "getmetatable(obj).__gc()",
        "getmetatable(obj).__gc({})",
        "getmetatable(TestBase).__newindex()",
        "getmetatable(TestBase).__newindex(1, 2, 3)",
        "LuaObject.getClassName()",
        "LuaObject.getFieldsTable()",
    };
    // Errors are expected and swallowed by pcall; what counts is the state checked after the loop.
    // The local r avoids a tail call.
    for (const std::string& call : calls)
        run("pcall(function() local r = " + call + " return r end)");
    EXPECT_EQ(g_lua.stackSize(), 0);
    // Every native call that was left by an error must have undone its increment, or the depth
    // would stay above zero.
    EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
    EXPECT_EQ(eval("return obj:getClassName()"), "TestDerived");
}

TEST_F(LuaClassesTest, EntryPointsAndFunctionHoldersSurviveMisuse)
{
    const std::vector<std::string> calls = {
        "dofile()",
        "loadfile()",
        "dofiles()",
        "getmetatable(select(2, debug.getupvalue(TestBase.getValue, 1))).__gc()",
        "getmetatable(select(2, debug.getupvalue(TestBase.getValue, 1))).__gc(io.stdout)",
        "debug.setupvalue(TestBase.setValue, 1, io.stdout) TestBase.setValue()",
        // A bound member's stored bytes swapped for other userdata.
        "debug.setupvalue(LuaObject.getClassName, 1, io.stdout) LuaObject.getClassName()",
        "debug.setupvalue(LuaObject.getClassName, 1, select(2, debug.getupvalue(TestBase.getValue, 1))) "
        "LuaObject.getClassName()",
    };
    // The calls go in as statements, not as expressions, because some entries hold two of them.
    for (const std::string& call : calls)
        run("pcall(function() " + call + " end)");
    EXPECT_EQ(g_lua.stackSize(), 0);

    // Finalizing a holder early leaves a function that does nothing, counted once.
    const int functions = g_lua.getFunctionUserdataCount();
    // debug.getupvalue returns a name and a value, so select(2, ...) picks the holder itself,
    // whose finalizer is then called by hand while the function is still reachable.
    run("getmetatable(select(2, debug.getupvalue(TestDerived.twice, 1))).__gc("
        "select(2, debug.getupvalue(TestDerived.twice, 1)))");
    EXPECT_EQ(g_lua.getFunctionUserdataCount(), functions - 1);
    // select('#', ...) counts the results: the emptied function returns none at all, not even a
    // nil.
    EXPECT_EQ(eval("return select('#', TestDerived.twice())"), "0");
}
