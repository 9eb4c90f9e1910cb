/*
 * Binds small native classes, a singleton and free functions to Lua, then calls them from script
 * text and compares results, error messages and native state. The fixture registers everything
 * anew before each test and publishes one widget and one item as Lua globals, while keeping shared
 * pointers to them so that effects can be read on the native side. The tests go from argument
 * fitting and object checks through base class conversion and results to lifetimes: of an object
 * finalized during its own call, and of Lua functions held by native callbacks.
 */
#include "LuaFixture.h"

#include "framework/lua/LuaBinder.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

class Thing : public LuaObject
{
public:
    virtual bool isItem() const { return false; }
    int getId() const { return m_id; }
    void setId(int id) { m_id = id; }
    const std::string& getName() const { return m_name; }
    void rename(std::string name) { m_name = std::move(name); }
    void place(const Point& where, int floor) { m_where = where, m_floor = floor; }
    // The id is read after the callback has run, so the object has to survive whatever the
    // callback does to its Lua handle.
    int visit(const std::function<void()>& callback)
    {
        callback();
        return m_id;
    }
    /// Reads the other thing without a check, as native code that is never given nil may.
    int sumIds(const std::shared_ptr<Thing>& other, int extra) const { return m_id + other->m_id + extra; }
    // Only compares addresses, so an empty pointer is a valid argument and gives false.
    bool isSame(const std::shared_ptr<Thing>& other) const { return other.get() == this; }

    int m_id = 0;
    std::string m_name = "thing";
    Point m_where;
    int m_floor = 0;
};

class Item : public Thing
{
public:
    bool isItem() const override { return true; }
};

// Shares only LuaObject with Thing, so it serves as an object of the wrong class where a Thing is
// expected.
class UIWidget : public LuaObject
{
public:
    void setVisible(bool visible) { m_visible = visible; }
    bool isVisible() const noexcept { return m_visible; }

    bool m_visible = true;
};

// LuaObject is not the first base here, so a Panel starts elsewhere than its LuaObject part.
class Extra
{
public:
    virtual ~Extra() = default;
    int m_extra = -1;
};

class Panel : public Extra, public LuaObject
{
public:
    int getDepth() const { return m_depth; }
    int m_depth = 0;
};

class SubPanel : public Panel
{};

class Module : public LuaObject
{
public:
    // Works on the Lua stack itself: it counts the arguments it finds, pushes that count and
    // returns 1, the number of results.
    int getSandbox(LuaInterface* lua)
    {
        const int count = lua->stackSize();
        lua->pushInteger(count);
        return 1;
    }
};

class Window
{
public:
    void setTitle(const std::string& title) { m_title = title; }
    std::string getTitle() const { return m_title; }
    // Three steps give {1, 1, 1} and status 0; two or fewer give status 1. The tuple is there to
    // test several results from one call.
    std::tuple<std::vector<int>, int> findPath(int steps) { return {std::vector<int>(steps, 1), steps > 2 ? 0 : 1}; }
    std::optional<std::string> maybe(bool present)
    {
        return present ? std::optional<std::string>("here") : std::nullopt;
    }
    // Keeps the callback beyond the call, which is what makes the lifetime of the Lua function
    // matter.
    void later(const std::function<void()>& callback) { m_callback = callback; }
    // Dereferences without a check, so it is bound through objectsRequired.
    int idOf(const std::shared_ptr<Thing>& thing) const { return thing->m_id; }

    std::string m_title = "untitled";
    std::function<void()> m_callback;
};

// The singleton bindings hold this object's address, so it is a global that outlives the single
// test.
Window g_testWindow;

int twice(int value)
{
    return value * 2;
}

class LuaBinderTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // Assigning resets title and callback but leaves the address unchanged for the bindings.
        g_testWindow = Window();
        g_lua.registerClass<Thing>();
        g_lua.registerClass<Item, Thing>();
        g_lua.registerClass<UIWidget>();
        g_lua.registerClass<Module>();
        g_lua.registerClass<Panel>();
        g_lua.registerClass<SubPanel, Panel>();
        g_lua.bindClassMemberFunction<Panel>("getDepth", &Panel::getDepth);
        g_lua.bindClassMemberFunction<Thing>("isItem", &Thing::isItem);
        g_lua.bindClassMemberFunction<Thing>("getId", &Thing::getId);
        g_lua.bindClassMemberFunction<Thing>("setId", &Thing::setId);
        g_lua.bindClassMemberFunction<Thing>("getName", &Thing::getName);
        // Bound on Item although Thing declares it, so a member inherited from a base can be
        // registered on the derived class.
        g_lua.bindClassMemberFunction<Item>("rename", &Thing::rename);
        g_lua.bindClassMemberFunction<Thing>("place", &Thing::place);
        g_lua.bindClassMemberFunction<Thing>("visit", &Thing::visit);
        g_lua.bindClassMemberFunction<Thing>("sumIds", luabinder::objectsRequired(&Thing::sumIds));
        g_lua.bindClassMemberFunction<Thing>("isSame", &Thing::isSame);
        g_lua.bindClassStaticFunction<Item>("create", [] { return std::make_shared<Item>(); });
        g_lua.bindClassMemberFunction<UIWidget>("setVisible", &UIWidget::setVisible);
        g_lua.bindClassMemberFunction<UIWidget>("isVisible", &UIWidget::isVisible);
        g_lua.bindClassMemberFunction<Module>("getSandbox", &Module::getSandbox);

        g_lua.registerGlobalTable("g_window");
        g_lua.bindSingletonFunction("g_window", "setTitle", &Window::setTitle, &g_testWindow);
        g_lua.bindSingletonFunction("g_window", "getTitle", &Window::getTitle, &g_testWindow);
        g_lua.bindSingletonFunction("g_window", "findPath", &Window::findPath, &g_testWindow);
        g_lua.bindSingletonFunction("g_window", "maybe", &Window::maybe, &g_testWindow);
        g_lua.bindSingletonFunction("g_window", "later", &Window::later, &g_testWindow);
        g_lua.bindSingletonFunction("g_window", "idOf", luabinder::objectsRequired(&Window::idOf), &g_testWindow);
        g_lua.bindSingletonFunction("g_window", "nothing", [] { return 7; });
        g_lua.bindGlobalFunction("twice", &twice);
        g_lua.bindGlobalFunction("join", [](const std::string& a, int b) { return a + std::to_string(b); });

        m_widget = std::make_shared<UIWidget>();
        g_lua.pushObject(m_widget);
        g_lua.setGlobal("widget");
        m_item = std::make_shared<Item>();
        g_lua.pushObject(m_item);
        g_lua.setGlobal("item");
    }

    std::shared_ptr<UIWidget> m_widget;
    std::shared_ptr<Item> m_item;
};

} // namespace

TEST_F(LuaBinderTest, ArgumentsAreCutOrPaddedToTheParameters)
{
    run("widget:setVisible(false, 1, 2)");
    EXPECT_FALSE(m_widget->m_visible);
    // The first call sets true so that the second, whose missing argument is padded with nil and
    // read as false, has a visible effect.
    run("widget:setVisible(true) widget:setVisible()");
    EXPECT_FALSE(m_widget->m_visible);

    // Without the object, true is read as the object and fails; nil became the boolean.
    const std::string message = eval("return select(2, pcall(widget.setVisible, true))");
    EXPECT_THAT(message, StartsWith("C++ call failed: LUA ERROR: attempt to cast a 'boolean' lua value to "
                                    "'std::shared_ptr<"));
    EXPECT_THAT(message, HasSubstr("UIWidget>'"));

    // A singleton called with a colon takes its table as the text, which reads as empty.
    run("g_window:setTitle('ignored')");
    EXPECT_EQ(g_testWindow.m_title, "");
    run("g_window.setTitle('Velmora')");
    EXPECT_EQ(eval("return g_window.getTitle()"), "Velmora");

    EXPECT_EQ(eval("return g_window.nothing(1, 2, 3)"), "7");
    // The text '21' converts to the number 21, and the extra argument is dropped.
    EXPECT_EQ(eval("return twice('21', 'extra')"), "42");
    // The missing number is padded with nil, which reads as 0.
    EXPECT_EQ(eval("return join('a')"), "a0");
    // Calls that succeeded and calls that failed must both leave the stack balanced.
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaBinderTest, ObjectsAndFailures)
{
    // Members of a base class serve derived objects, virtual members dispatch on the object.
    EXPECT_EQ(eval("item:setId(5) return item:getId()"), "5");
    EXPECT_EQ(eval("return tostring(item:isItem()) .. tostring(Item.create():isItem())"), "truetrue");
    EXPECT_EQ(eval("item:rename('sword') return item:getName()"), "sword");

    // Three ways to lack a Thing: nil, an object of another class, and no argument; all must end
    // in the same message.
    const std::vector<std::string> refused = {"Thing.getId(nil)", "Thing.getId(widget)", "Thing.getId()"};
    for (const std::string& call : refused) {
        const std::string message = eval("return select(2, pcall(function() local r = " + call + " return r end))");
        EXPECT_THAT(message, HasSubstr("failed to call a member function because the passed object is nil")) << call;
    }

    // The later of two wrong arguments is reported; a wrong argument before a nil object too.
    EXPECT_THAT(eval("return select(2, pcall(Thing.place, item, true, {}))"),
                HasSubstr("attempt to cast a 'table' lua value to 'int'"));
    EXPECT_THAT(eval("return select(2, pcall(Thing.place, nil, true, 1))"),
                HasSubstr("'boolean' lua value to 'TPoint<int>'"));
    // Neither failed call got as far as running the member.
    EXPECT_EQ(m_item->m_floor, 0);
    EXPECT_EQ(eval("item:place({x = 1, y = 2}, 7) return 1"), "1");
    EXPECT_EQ(m_item->m_where, Point(1, 2));
    EXPECT_EQ(m_item->m_floor, 7);
}

TEST_F(LuaBinderTest, RequiredObjectArgumentsRefuseNilAndOtherClasses)
{
    // The created item has id 0, so sumIds gives 4 + 0 + 1 = 5, and idOf adds 4.
    EXPECT_EQ(eval("item:setId(4) return item:sumIds(Item.create(), 1) + g_window.idOf(item)"), "9");

    // The object before the colon counts as argument 1, so the other thing is argument 2. The
    // singleton function has no such object and counts from its first parameter.
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"item:sumIds(nil, 1)", "argument 2 must be an object of class Thing, got nil"},
        {"item:sumIds()", "argument 2 must be an object of class Thing, got nil"},
        {"item:sumIds(widget, 1)", "argument 2 must be an object of class Thing, got UIWidget"},
        {"g_window.idOf(nil)", "argument 1 must be an object of class Thing, got nil"},
        {"g_window.idOf(widget)", "argument 1 must be an object of class Thing, got UIWidget"},
    };
    for (const auto& [call, error] : refused) {
        const std::string message = eval("return select(2, pcall(function() local r = " + call + " return r end))");
        EXPECT_THAT(message, HasSubstr(error)) << call;
    }
    // A value that is no object at all keeps the cast error; a nil self keeps the nil-object error.
    EXPECT_THAT(eval("return select(2, pcall(g_window.idOf, 5))"), HasSubstr("attempt to cast a 'number' lua value"));
    EXPECT_THAT(eval("return select(2, pcall(Thing.sumIds, nil, item, 1))"),
                HasSubstr("failed to call a member function because the passed object is nil"));

    // Bindings that did not ask for objects still pass nil on as an empty pointer.
    EXPECT_EQ(eval("return tostring(item:isSame(nil)) .. tostring(item:isSame(item))"), "falsetrue");
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaBinderTest, BaseMembersServeObjectsOfEveryDerivedClassInTurn)
{
    auto panel = std::make_shared<Panel>();
    panel->m_depth = 1;
    auto sub = std::make_shared<SubPanel>();
    sub->m_depth = 2;
    g_lua.pushObject(panel);
    g_lua.setGlobal("panel");
    g_lua.pushObject(sub);
    g_lua.setGlobal("sub");
    // Alternates the two classes through one bound function. An object conversion worked out for
    // Panel and wrongly reused for SubPanel, or the reverse, would break the 1, 2 pattern.
    EXPECT_EQ(eval("local s = '' for i = 1, 3 do s = s .. panel:getDepth() .. sub:getDepth() end return s"), "121212");
    EXPECT_THAT(eval("return select(2, pcall(Panel.getDepth, item))"),
                HasSubstr("failed to call a member function because the passed object is nil"));
    // A refused object of another class must not disturb the calls that follow.
    EXPECT_EQ(eval("return sub:getDepth()"), "2");
}

TEST_F(LuaBinderTest, Results)
{
    // A void member returns no values at all, rather than one nil; reading the absent results
    // still gives nil.
    EXPECT_EQ(eval("return select('#', widget:setVisible(true))"), "0");
    EXPECT_EQ(eval("local a, b = widget:setVisible(true) return a == nil and b == nil"), "true");
    EXPECT_EQ(eval("local path, status = g_window.findPath(3) return #path .. ':' .. status"), "3:0");
    EXPECT_EQ(eval("return g_window.maybe(false)"), "nil");
    EXPECT_EQ(eval("return g_window.maybe(true)"), "here");
    EXPECT_EQ(eval("return widget:isVisible()"), "true");
}

TEST_F(LuaBinderTest, LuaFunctionMembersAndRebinding)
{
    g_lua.pushObject(std::make_shared<Module>());
    g_lua.setGlobal("module");
    // The object itself is taken off the stack before the member runs, so only 1, 2 and 3 are
    // counted.
    EXPECT_EQ(eval("return module:getSandbox(1, 2, 3)"), "3");
    EXPECT_THAT(eval("return select(2, pcall(Module.getSandbox, widget))"),
                HasSubstr("failed to call a member function because the passed object is nil"));
    EXPECT_THAT(eval("return select(2, pcall(Module.getSandbox))"), HasSubstr("attempt to cast a 'no value'"));

    g_lua.bindGlobalFunction("twice", [](int value) { return value * 3; });
    // Binding a name again replaces the function: 2 now gives 6, no longer 4.
    EXPECT_EQ(eval("return twice(2)"), "6");

    // A null function pointer can be bound; the failure comes at the call, as an error that pcall
    // catches.
    int (*missing)(int) = nullptr;
    g_lua.bindGlobalFunction("missing", missing);
    EXPECT_THAT(eval("return select(2, pcall(missing, 1))"), StartsWith("C++ call failed: "));
}

TEST_F(LuaBinderTest, AnObjectReleasedByAScriptDuringItsCallLivesUntilTheCallEnds)
{
    // Only the script owns the object; the callback finalizes its userdata by hand in the middle of
    // the member call, and a nested native call returns before the member does.
    std::weak_ptr<Item> watched;
    {
        auto object = std::make_shared<Item>();
        object->m_id = 5;
        // The weak pointer watches without owning; once the block ends, the userdata holds the
        // object.
        watched = object;
        g_lua.pushObject(object);
        g_lua.setGlobal("held");
    }
    g_lua.bindGlobalFunction("heldAlive", [&watched] { return !watched.expired(); });
    // Taken while the held object's userdata still counts, hence one less at the end.
    const int objects = g_lua.getObjectUserdataCount();
    // The result reads in three parts: 5 is the id read after finalizing, true means alive inside
    // the callback, and false means gone once visit has returned.
    EXPECT_EQ(eval("local r = held:visit(function() getmetatable(held).__gc(held) alive = heldAlive() end) "
                   "return r .. tostring(alive) .. tostring(heldAlive())"),
              "5truefalse");
    EXPECT_TRUE(watched.expired());
    EXPECT_EQ(g_lua.getObjectUserdataCount(), objects - 1);
    // The finalized userdata is no longer accepted as an object, so the call fails at the cast.
    EXPECT_THAT(eval("return select(2, pcall(held.getId, held))"), HasSubstr("attempt to cast a 'userdata'"));
}

TEST_F(LuaBinderTest, CallbacksHoldTheirFunctionWeakly)
{
    // The global kept holds the function strongly, so the callback can still reach it.
    run("kept = function() fired = (fired or 0) + 1 end g_window.later(kept)");
    g_testWindow.m_callback();
    EXPECT_EQ(eval("return fired"), "1");

    // Nothing in Lua refers to this function after the call, so the collection below removes it.
    run("g_window.later(function() fired = 100 end)");
    g_lua.collectGarbage();
    // Calling the expired function logs an error and returns; fired stays at 1.
    g_testWindow.m_callback();
    EXPECT_EQ(eval("return fired"), "1");
    ASSERT_EQ(logged(Fw::LogError).size(), 1u);
    EXPECT_THAT(logged(Fw::LogError)[0], HasSubstr("attempt to call an expired lua function"));

    // Nil becomes an empty std::function, so native code can test for it, while a table is
    // refused.
    run("g_window.later(nil)");
    EXPECT_FALSE(g_testWindow.m_callback);
    EXPECT_THAT(eval("return select(2, pcall(g_window.later, {}))"), HasSubstr("attempt to cast a 'table' lua value"));
}
