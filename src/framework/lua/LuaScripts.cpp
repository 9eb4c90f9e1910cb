// Loading chunks and scripts, protected calls, tracebacks and the script entry points that replace
// the runtime's own file loaders: every script is read through the resource manager.

#include "framework/core/Logger.h"
#include "framework/lua/LuaException.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/detail/LuaApi.h"
#include "framework/resources/ResourceManager.h"

#include <cxxabi.h>

namespace {

// errorHandler searches a message for this text, which debug.traceback puts before its list of
// calls, to tell whether the message already has a traceback.
constexpr std::string_view kTracebackMarker = "stack traceback:";

/// The text argument of an entry point: the last one given; a call without one reads nil.
std::string popArgumentText(lua_State* L)
{
    if (lua_gettop(L) == 0)
        lua_pushnil(L);
    // Pops from the current state while the test above looks at L, so the caller must have set its
    // LuaStateGuard on L first.
    return g_lua.popString();
}

} // namespace

// Compiles the text without running it and leaves the chunk on the stack as a function. On a
// syntax error the message takes the chunk's place, and popString removes it before the throw.
void LuaInterface::loadBuffer(const std::string& buffer, const std::string& chunkName)
{
    if (luaL_loadbuffer(m_currentState, buffer.data(), buffer.size(), chunkName.c_str()) != 0)
        throw LuaException(popString(), 0);
}

void LuaInterface::loadScript(const std::string& fileName)
{
    std::string filePath = fileName;
    // A relative name is resolved against the directory of the nearest Lua function on the call
    // stack: "b" loaded by a function from "/mods/a.lua" becomes "/mods/b" before guessFilePath
    // sees it.
    if (!fileName.starts_with("/"))
        filePath = getCurrentSourcePath(0) + "/" + fileName;
    filePath = g_resources.guessFilePath(filePath, "lua");
    const std::string buffer = g_resources.readFileContents(filePath);
    // The "@" marks the chunk name as a file path. functionSourcePath returns nothing for a source
    // without it, so relative names inside this script depend on it.
    loadBuffer(buffer, "@" + filePath);
}

void LuaInterface::loadFunction(const std::string& text, const std::string& chunkName)
{
    if (text.empty()) {
        pushNil();
        return;
    }
    // Text that starts with "function" is assigned as it stands; other text becomes the body of a
    // function taking self. The newline before "end" keeps a line comment at the close of the text
    // from swallowing it.
    const std::string buffer =
        text.starts_with("function") ? "__func = " + text : "__func = function(self)\n" + text + "\nend";
    loadBuffer(buffer, chunkName);
    safeCall(0, 0);
    getGlobal("__func");
    // The function stays on the stack as the result, and only this nil is popped into the global,
    // which then no longer keeps the function alive.
    pushNil();
    setGlobal("__func");
}

void LuaInterface::evaluateExpression(const std::string& expression, const std::string& chunkName)
{
    if (expression.empty()) {
        pushNil();
        return;
    }
    // The expression runs as an assignment, and the parentheses cut a call with several results to
    // its first. "1 + 2" compiles as "__exp = (1 + 2)" and leaves 3 on the stack.
    loadBuffer("__exp = (" + expression + ")", chunkName);
    safeCall(0, 0);
    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

void LuaInterface::loadFiles(const std::string& directory)
{
    for (const std::string& name : g_resources.listDirectoryFiles(directory)) {
        if (!g_resources.isFileType(name, "lua"))
            continue;
        loadScript(directory + name);
        // An exception from loading or running one script ends the loop, so the files sorted after
        // it do not run.
        safeCall(0, 0);
    }
}

int LuaInterface::safeCall(int numArgs, int numRets)
{
    // The function and its arguments are already on the stack, so the barrier must leave the stack
    // as it found it, or base would point at the wrong slot.
    if (m_scriptBarrier)
        m_scriptBarrier();
    lua_State* L = m_currentState;
    // The function's own slot. With a stack of 5 and 2 arguments it is 3: the handler goes in at 3
    // and moves the function to 4. Once the handler is removed, the results, or the error message,
    // start at 3.
    const int base = stackSize() - numArgs;
    getRef(m_errorHandlerRef);
    insert(base);
    const int status = lua_pcall(L, numArgs, LUA_MULTRET, base);
    remove(base);
    if (status != 0)
        throw LuaException(popString(), -1);

    int results = stackSize() - base + 1;
    if (numRets != -1) {
        // Fits the results to the count asked for: missing ones become nil, and surplus ones are
        // dropped from the end.
        for (; results < numRets; ++results)
            pushNil();
        for (; results > numRets; --results)
            pop();
    }
    return results;
}

// Runs as the message handler of lua_pcall, while the failed call is still on the stack; after
// lua_pcall returns, its frames are gone and no traceback could show them. A message that has a
// traceback from an inner protected call passes unchanged.
int LuaInterface::errorHandler(lua_State* L)
{
    LuaStateGuard guard(L);
    std::string message = popArgumentText(L);
    if (message.find(kTracebackMarker) == std::string::npos)
        message = g_lua.traceback(message, 1);
    g_lua.pushString(message);
    return 1;
}

int LuaInterface::callHandlers(int numArgs, int numRets)
{
    int results = 0;
    try {
        // With 2 arguments they lie at -2 and -1, and the handler below them at -3.
        const int handlerIndex = -(numArgs + 1);
        if (isFunction(handlerIndex)) {
            results = safeCall(numArgs, -1);
            if (numRets != -1 && numRets != results)
                throw LuaException("function call didn't return the expected number of results", 0);
        } else if (isTable(handlerIndex)) {
            bool answer = false;
            pushNil();
            while (next(-(numArgs + 2))) {
                // table, arguments..., key, value
                if (!isFunction())
                    throw LuaException("attempt to call a non function", 0);
                // Copies the arguments above the handler, since safeCall consumes them and the
                // next handler needs the originals. Each push moves the stack by one, so the same
                // index yields the next argument: with 2 arguments, -4 reads the first and then
                // the second.
                for (int i = 0; i < numArgs; ++i)
                    pushValue(-numArgs - 2);
                const int returned = safeCall(numArgs, -1);
                if (returned == 1) {
                    answer = popBoolean();
                    // A handler that returns true ends the traversal, and the remaining handlers
                    // are not called. The key has to be popped here, because no further next call
                    // will consume it.
                    if (answer) {
                        pop();
                        break;
                    }
                } else if (returned >= 2) {
                    throw LuaException("function call didn't return the expected number of results", 0);
                }
            }
            pop(numArgs + 1);
            // A table of handlers gives one boolean however many ran: true if one of them returned
            // true, otherwise false.
            if (numRets == 1 || numRets == -1) {
                pushBoolean(answer);
                results = 1;
            }
        } else if (isNil(handlerIndex)) {
            pop(numArgs + 1);
        } else {
            throw LuaException("attempt to call a non function value", 0);
        }
    } catch (const stdext::exception& e) {
        g_logger.logFormatted(Fw::LogLuaError, "protected lua call failed: {}", std::string(e.what()));
        results = 0;
    }
    if (numRets != -1) {
        for (; results < numRets; ++results)
            pushNil();
    }
    return results;
}

std::string LuaInterface::traceback(const std::string& message, int level)
{
    lua_State* L = m_currentState;
    if (!L)
        return message;
    // debug.traceback may be a script's own function.
    if (m_scriptBarrier)
        m_scriptBarrier();
    // A protected call: a script that broke debug.traceback must not take the program down.
    lua_getglobal(L, "debug");
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        return message;
    }
    // The raw read avoids metamethods, which would run script code outside the protected call
    // below.
    lua_pushliteral(L, "traceback");
    lua_rawget(L, -2);
    lua_remove(L, -2);
    pushString(message);
    pushInteger(level);
    if (lua_pcall(L, 2, 1, 0) != 0) {
        lua_pop(L, 1);
        return message;
    }
    return popString();
}

std::string LuaInterface::functionSourcePath()
{
    lua_Debug ar{};
    // The ">" makes lua_getinfo take the function from the top of the stack and pop it, so a
    // function must be there.
    lua_getinfo(m_currentState, ">S", &ar);
    const std::string source = ar.source ? ar.source : "";
    if (!source.starts_with("@"))
        return {};
    // "@/mods/a/init.lua" gives "/mods/a".
    std::string path = source.substr(1);
    if (const size_t slash = path.rfind('/'); slash != std::string::npos)
        path.resize(slash);
    if (const size_t colon = path.rfind(':'); colon != std::string::npos)
        path.resize(colon);
    return path;
}

std::string LuaInterface::getCurrentSourcePath(int level)
{
    lua_State* L = m_currentState;
    if (!L)
        return {};
    for (;; ++level) {
        lua_Debug ar{};
        // lua_getstack fails beyond the outermost call; the nil pushed then ends the loop. Native
        // functions are popped and passed over, and functionSourcePath pops the one that is found,
        // so the stack ends as it began.
        if (lua_getstack(L, level, &ar) == 1)
            lua_getinfo(L, "f", &ar);
        else
            lua_pushnil(L);

        if (isFunction() && !isCFunction())
            return functionSourcePath();
        const bool end = isNil();
        pop();
        if (end)
            return {};
    }
}

// Entry points from Lua

namespace {
/// Raises `error` as the Lua error of an entry point, after the caller's state is current again.
int raiseError(lua_State* L, LuaStateGuard& guard, const std::string& error)
{
    g_lua.pushString(error);
    // lua_error does not return, so the guard is restored by hand before it and not left to its
    // destructor.
    guard.restore();
    return lua_error(L);
}
} // namespace

int LuaInterface::scriptLoader(lua_State* L)
{
    LuaStateGuard guard(L);
    const std::string fileName = popArgumentText(L);
    std::string error;
    // Answers as require expects of a package loader: the chunk on success, or a text saying why
    // there is none, which require adds to its own message if no other loader succeeds.
    if (!luadetail::catchAsText([&] { g_lua.loadScript(fileName); }, error))
        g_lua.pushString("\n\t" + error);
    return 1;
}

int LuaInterface::scriptDofile(lua_State* L)
{
    LuaStateGuard guard(L);
    std::string error;
    if (!luadetail::catchAsText([&, name = popArgumentText(L)] { g_lua.loadScript(name); }, error))
        return raiseError(L, guard, error);
    // An unprotected call, so that an error in the script reaches the protected call around the
    // calling script, as with the stock dofile.
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L);
}

// Returns the compiled chunk without running it. A failure is raised as a Lua error, where the
// stock loadfile would return nil and a message.
int LuaInterface::scriptLoadfile(lua_State* L)
{
    LuaStateGuard guard(L);
    std::string error;
    if (!luadetail::catchAsText([&, name = popArgumentText(L)] { g_lua.loadScript(name); }, error))
        return raiseError(L, guard, error);
    return 1;
}

int LuaInterface::scriptDofiles(lua_State* L)
{
    LuaStateGuard guard(L);
    std::string error;
    // loadFiles runs each script through safeCall, so a script's failure arrives here as a C++
    // exception and is raised again as a Lua error.
    if (!luadetail::catchAsText([&, name = popArgumentText(L)] { g_lua.loadFiles(name); }, error))
        return raiseError(L, guard, error);
    return 0;
}
