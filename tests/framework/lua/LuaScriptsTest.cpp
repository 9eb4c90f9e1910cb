/*
 * Tests loading and running scripts through the engine's Lua interface, from files and from text.
 * Chunks are loaded onto the stack, called with safeCall, and their results, errors or stack size
 * are then checked. Files written by the fixture are found by virtual path, and relative names
 * depend on which script is running. Further tests cover sandbox environments, references, and
 * errors that cross between C++ and Lua, where a message must keep a single traceback and the
 * interface must return to its idle state.
 */
#include "LuaFixture.h"

#include "framework/lua/LuaException.h"

#include <gmock/gmock.h>
#include <stdexcept>

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

using LuaScriptsTest = LuaTest;

TEST_F(LuaScriptsTest, DofileResolvesRelativeNamesFromTheRunningScript)
{
    // Both names are relative and one lacks its extension. They resolve against the directory of
    // main.lua and lead to the same source path.
    writeFile("/modules/game/main.lua", "return dofile('helper'), loadfile('helper.lua')()");
    writeFile("/modules/game/helper.lua", "return 'helped from ' .. debug.getinfo(1, 'S').source");

    EXPECT_THAT(run("return dofile('/modules/game/main')"),
                ElementsAre("helped from @/modules/game/helper.lua", "helped from @/modules/game/helper.lua"));
}

TEST_F(LuaScriptsTest, ChunkSourcePathIsTheScriptDirectory)
{
    writeFile("/modules/game/main.lua", "return function() end");
    g_lua.loadScript("/modules/game/main.lua");
    g_lua.safeCall(0, 1);
    // The call left the function returned by the script on the stack; functionSourcePath takes it
    // off and gives its directory.
    EXPECT_EQ(g_lua.functionSourcePath(), "/modules/game");
    EXPECT_EQ(g_lua.stackSize(), 0);

    // The resource manager resolves relative paths from the running script through the engine.
    writeFile("/modules/game/where.lua", "local path = g_where('data.qvml') return path");
    // The running script is where.lua, so 'data.qvml' resolves beside it. The script keeps the
    // result in a local before returning it, because a tail call would remove its frame.
    g_lua.registerGlobalFunction("g_where", [](LuaInterface* lua) {
        lua->pushString(g_resources.resolvePath(lua->popString()));
        return 1;
    });
    EXPECT_EQ(eval("return dofile('/modules/game/where.lua')"), "/modules/game/data.qvml");
}

TEST_F(LuaScriptsTest, DofileWithTwoTextsLoadsTheLastAndReturnsTheFirstBeforeTheResults)
{
    writeFile("/b.lua", "return 'b1', 'b2'");
    // /a.lua is never written: only the last name is loaded, and the first stays on the stack,
    // where it becomes the first result.
    EXPECT_THAT(run("return dofile('/a.lua', '/b.lua')"), ElementsAre("/a.lua", "b1", "b2"));
}

TEST_F(LuaScriptsTest, LoaderErrorsAreLuaErrorsOrRequireSearchText)
{
    writeFile("/mod/lib.lua", "return { answer = 42 }");
    writeFile("/broken.lua", "this is not lua");

    EXPECT_EQ(eval("return require('/mod/lib').answer"), "42");
    // Standard Lua 5.1 has four loaders, so the fifth is the engine's own.
    EXPECT_EQ(eval("return package.loaders[5] ~= nil and #package.loaders"), "5");

    const std::string missing = eval("local ok, e = pcall(require, '/mod/missing') return e");
    // A missing module must not make the loader raise an error; require collects the search texts
    // and builds this message itself.
    EXPECT_THAT(missing, HasSubstr("module '/mod/missing' not found"));
    EXPECT_THAT(missing, HasSubstr("\n\t"));

    EXPECT_EQ(eval("return (pcall(dofile, '/nothing.lua'))"), "false");
    EXPECT_EQ(eval("return (pcall(loadfile, '/nothing.lua'))"), "false");
    EXPECT_THAT(eval("local ok, e = pcall(dofile, '/broken.lua') return e"), StartsWith("LUA ERROR: "));
}

TEST_F(LuaScriptsTest, DofilesRunsTheLuaFilesOfADirectoryInOrder)
{
    writeFile("/dir/b.lua", "order = order .. 'b'");
    writeFile("/dir/a.lua", "order = order .. 'a'");
    writeFile("/dir/c.txt", "order = order .. 'c'");
    // The files were written as b, a and c.txt, so "ab" shows both the sorting by name and the
    // skipping of other extensions.
    EXPECT_EQ(eval("order = '' dofiles('/dir/') return order"), "ab");

    // Without the trailing "/" the paths name no file.
    EXPECT_EQ(eval("order = '' return pcall(dofiles, '/dir'), order"), "false");

    writeFile("/bad/a.lua", "error('stop here')");
    writeFile("/bad/b.lua", "order = order .. 'b'");
    const std::vector<std::string> results = run("order = '' local ok, e = pcall(dofiles, '/bad/') return e, order");
    ASSERT_EQ(results.size(), 2u);
    EXPECT_THAT(results[0], HasSubstr("stop here"));
    EXPECT_EQ(count(results[0], "stack traceback:"), 1u);
    // The failure in a.lua stops the run, so b.lua never adds its letter.
    EXPECT_EQ(results[1], "");
}

TEST_F(LuaScriptsTest, ErrorsCarryExactlyOneTraceback)
{
    // An error in an event handler: one log line, one traceback.
    run("function handler() local function fail() error('deep failure') end pcall(error) fail() end");
    g_lua.getGlobal("handler");
    // The handler first catches an error of its own with pcall(error); that one must leave no mark
    // on the later, uncaught failure, which is logged once.
    EXPECT_EQ(g_lua.callHandlers(0, 0), 0);
    const std::vector<std::string> errors = logged(Fw::LogLuaError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], HasSubstr("protected lua call failed: LUA ERROR:\n"));
    EXPECT_THAT(errors[0], HasSubstr("deep failure"));
    EXPECT_EQ(count(errors[0], "stack traceback:"), 1u);

    // An error passed on through a second protected call keeps the one traceback of the first.
    writeFile("/nested/a.lua", "local function fail() error('nested failure') end fail()");
    // The failure passes through the call made by dofiles and then through xpcall; each could add
    // a traceback of its own, but only one may appear.
    const std::string message = eval("return select(2, xpcall(function() dofiles('/nested/') end, "
                                     "function(e) return e end))");
    EXPECT_THAT(message, HasSubstr("nested failure"));
    EXPECT_EQ(count(message, "stack traceback:"), 1u);

    // At the top level the exception holds the traceback and leaves an empty stack.
    g_lua.pushInteger(7);
    g_lua.loadBuffer("error('top')", "chunk");
    try {
        g_lua.safeCall(0, 0);
        FAIL();
    } catch (const LuaException& e) {
        EXPECT_THAT(e.what(), StartsWith("LUA ERROR:\n"));
        EXPECT_EQ(count(e.what(), "stack traceback:"), 1u);
    }
    // The 7 pushed before the chunk is gone as well: a failure at the top level clears the whole
    // stack, not just the chunk and its arguments.
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaScriptsTest, CompileErrorsAreLuaExceptions)
{
    try {
        g_lua.loadBuffer("local = 1", "broken chunk");
        FAIL();
    } catch (const LuaException& e) {
        // The chunk name given to loadBuffer appears in the message together with the line of the
        // syntax error.
        EXPECT_THAT(e.what(), StartsWith("LUA ERROR: [string \"broken chunk\"]:1:"));
    }
}

TEST_F(LuaScriptsTest, SafeCallPadsOrCutsTheResults)
{
    g_lua.loadBuffer("return 1", "one");
    // One result padded to two puts the nil on top, at -1, and the real value below it.
    EXPECT_EQ(g_lua.safeCall(0, 2), 2);
    EXPECT_TRUE(g_lua.isNil(-1));
    EXPECT_EQ(g_lua.toInteger(-2), 1);
    g_lua.pop(2);

    g_lua.loadBuffer("return 1, 2, 3", "three");
    // With -1 every result is kept, and the return value tells the caller how many to pop.
    EXPECT_EQ(g_lua.safeCall(0, -1), 3);
    EXPECT_EQ(g_lua.stackSize(), 3);
    g_lua.pop(3);

    g_lua.loadBuffer("return ...", "args");
    g_lua.pushInteger(5);
    g_lua.pushInteger(6);
    // The chunk returns both 5 and 6, but only the first one asked for remains.
    EXPECT_EQ(g_lua.safeCall(2, 1), 1);
    EXPECT_EQ(g_lua.popInteger(), 5);
    EXPECT_EQ(g_lua.stackSize(), 0);
}

TEST_F(LuaScriptsTest, FunctionsAndExpressionsFromText)
{
    // Text that is not a function expression becomes the body of a function whose parameter is
    // `self`, so 21 gives 42. The next text is already a function and keeps its own parameters.
    g_lua.loadFunction("return self * 2");
    g_lua.pushInteger(21);
    g_lua.safeCall(1, 1);
    EXPECT_EQ(g_lua.popInteger(), 42);

    g_lua.loadFunction("function(a, b) return a - b end");
    g_lua.pushInteger(5);
    g_lua.pushInteger(3);
    g_lua.safeCall(2, 1);
    EXPECT_EQ(g_lua.popInteger(), 2);

    g_lua.loadFunction("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();

    g_lua.evaluateExpression("6 * 7");
    EXPECT_EQ(g_lua.popInteger(), 42);
    g_lua.evaluateExpression("");
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    // Building functions and values from text must leave no helper globals behind.
    EXPECT_EQ(eval("return __exp == nil and __func == nil"), "true");
}

TEST_F(LuaScriptsTest, SandboxReadsGlobalsAndKeepsItsAssignments)
{
    run("shared = 'global'");
    const int sandbox = g_lua.newSandboxEnv();
    g_lua.setGlobalEnvironment(sandbox);
    g_lua.loadBuffer("shared = 'sandboxed' seen = print ~= nil", "sandboxed");
    // A chunk takes its environment when it is loaded, so the global one is put back before the
    // call and the chunk still runs inside the sandbox.
    g_lua.setGlobalEnvironment(g_lua.getGlobalEnvironmentRef());
    g_lua.safeCall(0, 0);

    EXPECT_EQ(eval("return shared"), "global");
    g_lua.getRef(sandbox);
    g_lua.getField("shared");
    // The table is now at -2, below the value of 'shared'. The two values are then popped in
    // reverse order, 'seen' first.
    g_lua.getField("seen", -2);
    EXPECT_TRUE(g_lua.popBoolean());
    EXPECT_EQ(g_lua.popString(), "sandboxed");
    g_lua.pop();
}

TEST_F(LuaScriptsTest, ReferencesAndWeakReferences)
{
    // -1 is the empty reference: it reads as nil, and releasing it does nothing.
    g_lua.getRef(-1);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop();
    g_lua.unref(-1);

    g_lua.pushString("kept");
    const int ref = g_lua.ref();
    g_lua.getRef(ref);
    EXPECT_EQ(g_lua.popString(), "kept");
    g_lua.unref(ref);

    LuaInterface::setWeakRefCounter(0);
    g_lua.pushString("first");
    EXPECT_EQ(g_lua.weakRef(), 1);
    // Set near the end of the range to reach the wrap: the next id is 2147483646, and after it
    // comes 0, so ids never turn negative.
    LuaInterface::setWeakRefCounter(2147483645);
    g_lua.pushString("last");
    EXPECT_EQ(g_lua.weakRef(), 2147483646);
    g_lua.pushString("wrapped");
    EXPECT_EQ(g_lua.weakRef(), 0);
    g_lua.pushString("again");
    EXPECT_EQ(g_lua.weakRef(), 1);
    g_lua.getWeakRef(1);
    // After the wrap id 1 is handed out again, and its new value replaces "first". Strings are not
    // removed from weak tables, so a collection cannot disturb these checks.
    EXPECT_EQ(g_lua.popString(), "again");

    // Weak entries vanish once Lua collects the value.
    run("held = {}");
    g_lua.getGlobal("held");
    const int heldId = g_lua.weakRef();
    // This table has no other owner once weakRef takes it off the stack, while `held` is kept
    // alive by its global.
    g_lua.newTable();
    const int droppedId = g_lua.weakRef();
    g_lua.collectGarbage();
    g_lua.getWeakRef(heldId);
    EXPECT_TRUE(g_lua.isTable());
    g_lua.getWeakRef(droppedId);
    EXPECT_TRUE(g_lua.isNil());
    g_lua.pop(2);
}

TEST_F(LuaScriptsTest, ClearTableRemovesEveryKey)
{
    run("t = {1, 2, 3, a = 1, b = 2, [true] = 3}");
    g_lua.getGlobal("t");
    // The table mixes array, text and boolean keys, all of which must go; the table itself stays
    // on the stack for the pop.
    g_lua.clearTable(-1);
    g_lua.pop();
    EXPECT_EQ(eval("return next(t) == nil"), "true");
}

TEST_F(LuaScriptsTest, NativeFunctionExceptionsBecomeLuaErrors)
{
    // The three functions cover a standard exception, the engine's own exception type and a thrown
    // int, which has no message to pass on.
    g_lua.registerGlobalFunction("throwsRuntime",
                                 [](LuaInterface*) -> int { throw std::runtime_error("disk on fire"); });
    g_lua.registerGlobalFunction("throwsStd", [](LuaInterface*) -> int { throw stdext::exception("plain failure"); });
    g_lua.registerGlobalFunction("throwsOther", [](LuaInterface*) -> int { throw 42; });

    for (const char* function : {"throwsRuntime", "throwsStd", "throwsOther"}) {
        // The extra arguments are still on the native function's stack when it throws; they must
        // not turn up among the results, so exactly two are expected.
        const std::vector<std::string> results = run(std::string("return pcall(") + function + ", 1, 2, 3)");
        ASSERT_EQ(results.size(), 2u) << function;
        EXPECT_EQ(results[0], "false");
        EXPECT_THAT(results[1], StartsWith("C++ call failed: ")) << function;
        EXPECT_THAT(results[1], HasSubstr("stack traceback:"));
    }
    EXPECT_THAT(eval("return select(2, pcall(throwsRuntime))"), HasSubstr("disk on fire"));
    EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
    EXPECT_EQ(g_lua.stackSize(), 0);

    // A Lua error from a metamethod that a native function runs unprotected passes through unchanged,
    // and the interface's bookkeeping is restored on the way.
    g_lua.registerGlobalFunction("readField", [](LuaInterface* lua) {
        // The __index function raises its error inside this native call, so the return below is
        // never reached.
        lua->getField("x");
        return 1;
    });
    // Level 0 keeps Lua from adding a position, so the exact comparison also shows that no prefix
    // or traceback was added on the way.
    EXPECT_EQ(eval("local t = setmetatable({}, {__index = function() error('index failed', 0) end}) "
                   "return select(2, pcall(readField, t))"),
              "index failed");
    EXPECT_EQ(g_lua.getNativeCallDepth(), 0);
}

TEST_F(LuaScriptsTest, CoroutinesSeeTheirOwnStackInNativeCalls)
{
    g_lua.registerGlobalFunction("stackOf", [](LuaInterface* lua) {
        // Read before the push, so it counts only the arguments. A coroutine has its own stack,
        // and 3 shows that the interface switched to it for the call.
        const int size = lua->stackSize();
        lua->pushInteger(size);
        return 1;
    });
    EXPECT_EQ(eval("local co = coroutine.wrap(function(...) return stackOf(...) end) return co(1, 2, 3)"), "3");
}

TEST_F(LuaScriptsTest, TracebackProviderFeedsTheLogger)
{
    g_lua.registerGlobalFunction("logTrace", [](LuaInterface*) {
        // Logged from a native function while the script is running, so the trace can name the
        // file that made the call.
        g_logger.traceError("traced");
        return 0;
    });
    writeFile("/trace.lua", "logTrace()");
    run("dofile('/trace.lua')");
    const std::vector<std::string> errors = logged(Fw::LogError);
    ASSERT_FALSE(errors.empty());
    EXPECT_THAT(errors.back(), HasSubstr("traced"));
    EXPECT_THAT(errors.back(), HasSubstr("/trace.lua"));
}
