// Style text as a module brings it: import it, make a widget of every style it declares and its main
// widget under a root, lay them out, resize and lay out again, then tear the tree down. Nothing may
// crash or hang, and every widget made must be destroyed with the tree.

#include "framework/core/EventDispatcher.h"
#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/markup/QvMLDocument.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"
#include "framework/util/string.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace {

/// The Lua of "@", "&" and "!" keys runs, but cannot reach files or processes, and is stopped once it
/// has run a million instructions (with the compiler off, so the count is kept).
void setUpLua()
{
    g_lua.init();
    g_lua.registerClass<UIWidget>();
    g_lua.bindClassStaticFunction<UIWidget>("create", [] { return std::make_shared<UIWidget>(); });
    g_lua.loadBuffer("if jit then jit.off() end\n"
                     "debug.sethook(function() error('instruction budget spent') end, '', 1000000)\n"
                     "os, io, debug, require, dofile, loadfile, package = nil, nil, nil, nil, nil, nil, nil\n",
                     "@fuzz");
    g_lua.safeCall(0, 0);
}

/// The names that the text's top-level declarations give their styles.
std::vector<std::string> declaredStyles(std::string_view text)
{
    std::vector<std::string> names;
    try {
        for (const QvMLNodePtr& node : QvMLDocument::parseText(text, "/fuzz.qvui")->children()) {
            const std::vector<std::string> parts = stdext::split(node->tag(), "<");
            if (parts.size() != 2)
                continue;
            std::string name = parts[0];
            stdext::trim(name);
            if (name.starts_with('#'))
                name.erase(0, 1);
            names.push_back(name);
        }
    } catch (const std::exception&) {
    }
    return names;
}

/// Runs what the dispatcher has queued a bounded number of times: state styles may keep asking.
void settle()
{
    for (int i = 0; i < 8; ++i)
        g_dispatcher.poll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = (setUpLua(), true);
    (void)ready;
    const std::string text(reinterpret_cast<const char*>(data), size);

    g_ui.init();
    g_ui.resize(Size(800, 600));
    const UIWidgetPtr root = g_ui.getRootWidget();
    std::vector<std::weak_ptr<UIWidget>> made;

    g_ui.importStyleFromString(text);
    for (const std::string& name : declaredStyles(text))
        if (const UIWidgetPtr widget = g_ui.createWidget(name, root))
            made.push_back(widget);
    if (const UIWidgetPtr widget = g_ui.loadUIFromString(text, root))
        made.push_back(widget);
    settle();
    g_ui.resize(Size(321, 123));
    settle();

    g_ui.terminate();
    settle();
    if (!root->isDestroyed())
        std::abort();
    for (const std::weak_ptr<UIWidget>& weak : made)
        if (const UIWidgetPtr widget = weak.lock(); widget && !widget->isDestroyed())
            std::abort(); // a widget outlived its tree
    g_lua.collectGarbage();
    return 0;
}
