/*
 * Compares the calls that registerFrameworkLuaApi makes with a list written by hand. The list is
 * built as a description of global functions, singleton tables and classes and then flattened into
 * text lines, while the real calls are recorded as lines of the same form. The two are matched by
 * index, so a binding that is added, removed, renamed or moved needs the same change at the same
 * place in the list. A fixed total of bindings guards the list itself and has to be changed along
 * with it. The bound functions are not called here, so only their registration is checked, not
 * their behaviour.
 */
#include "framework/luaapi/FrameworkLuaApi.h"
#include "framework/lua/LuaInterface.h"
#include "support/LuaRegistrationGolden.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using luagolden::Golden;

// Builds the expected lines in registration order, which is part of what is tested. A base class
// comes before the classes derived from it: Event before ScheduledEvent, SoundSource before its
// two variants, and UILayout before UIAnchorLayout. The table g_app is filled in two places, with
// 29 names near the start and 10 more after stripTextMarkup, so a new g_app function belongs in
// the group that matches the point where it is registered. Merging the two groups would keep the
// total but break the order.
std::vector<std::string> expectedRegistration()
{
    // Collects the whole description: the chained calls below add to this one object, and the
    // lines are read from it afterwards. Each entry belongs to the table or class named in the
    // same call. That matters because names repeat between owners, as move does in g_resources,
    // g_window and UIWidget, so a function put under the wrong owner is a different registration
    // even though its name is right.
    Golden golden;
    golden
        .globals({"torect", "topoint", "tocolor", "tosize", "tovar", "recttostring", "pointtostring", "colortostring",
                  "sizetostring", "iptostring", "stringtoip", "listSubnetAddresses", "ucwords", "translateAlignment",
                  "regexMatch"})
        .table("g_platform",
               {"spawnProcess", "getProcessId", "isProcessRunning", "copyFile", "fileExists", "removeFile",
                "killProcess", "getTempPath", "openUrl", "openDir", "getCPUName", "getTotalSystemMemory", "getOSName",
                "getFileModificationTime", "renameFile", "getMachineId", "setMachineId"})
        .table("g_app", {"setName",
                         "setCompactName",
                         "setVersion",
                         "isRunning",
                         "isStopping",
                         "getName",
                         "getCompactName",
                         "getVersion",
                         "getBuildCompiler",
                         "getBuildDate",
                         "getBuildType",
                         "getBuildArch",
                         "getOs",
                         "getStartupOptions",
                         "exit",
                         "getRelaunchTarget",
                         "setRelaunchOnExit",
                         "getStartupArgs",
                         "setRelaunchArgs",
                         "isDeveloperMode",
                         "usesDevRecordingKey",
                         "getOsType",
                         "isx64",
                         "setDiscordPresence",
                         "clearDiscordPresence",
                         "isMobile",
                         "isDesktop",
                         "isReplayPage",
                         "showReplayPage"})
        .table("g_crypt", {"md5Encode", "sha1Encode", "sha256Encode", "sha512Encode", "rsaGetSize"})
        .table("g_clock", {"micros", "millis", "seconds", "systime_micros", "systime_millis"})
        .table("g_configs", {"getSettings", "get", "loadSettings", "load", "unload", "create", "isValid"})
        .table("g_logger",
               {"fireOldMessages", "setLogFile", "setOnLog", "log", "debug", "info", "warning", "error", "fatal"})
        .table("g_modules", {"discoverModules", "autoLoadModules", "discoverModule", "ensureModuleLoaded",
                             "unloadModules", "reloadModules", "getModule", "getModules"})
        .table("g_dispatcher", {"addEvent", "scheduleEvent", "cycleEvent"})
        .table("g_resources", {"fileExists",
                               "directoryExists",
                               "getRealDir",
                               "getWorkDir",
                               "getUserDir",
                               "getWriteDir",
                               "getSearchPaths",
                               "getRealPath",
                               "listDirectoryFiles",
                               "getDirectoryFiles",
                               "readFileContents",
                               "writeFileContents",
                               "guessFilePath",
                               "isFileType",
                               "getFileTime",
                               "makeDir",
                               "deleteFile",
                               "quarantineFile",
                               "getFileSize",
                               "getFileHash",
                               "createDirectory",
                               "resolvePath",
                               "move",
                               "getFileSignature",
                               "getFileSignature32",
                               "extractArchive",
                               "removeFilesByExt",
                               "renameFilesByExt"})
        .klass("Config", "LuaObject",
               {"save", "setValue", "setList", "getValue", "getList", "exists", "remove", "setNode", "getNode",
                "mergeNode", "getFileName"})
        .klass("Module", "LuaObject",
               {"load", "unload", "reload", "canReload", "canUnload", "isLoaded", "isReloadble", "isSandboxed",
                "getName", "getSandbox", "getLoadTime", "isAutoLoad", "getAutoLoadPriority"})
        .klass("Event", "LuaObject", {"cancel", "execute", "isCanceled", "isExecuted"})
        .klass("ScheduledEvent", "Event",
               {"nextCycle", "ticks", "remainingTicks", "delay", "cyclesExecuted", "maxCycles"})
        .table("g_sounds", {"preload", "play", "getChannel", "stopAll", "enableAudio", "disableAudio",
                            "setAudioEnabled", "isAudioEnabled"})
        .klass("SoundSource", "LuaObject", {})
        .klass("CombinedSoundSource", "SoundSource", {})
        .klass("StreamSoundSource", "SoundSource", {})
        .klass(
            "SoundChannel", "LuaObject",
            {"play", "stop", "enqueue", "enable", "disable", "setGain", "getGain", "setEnabled", "isEnabled", "getId"})
        // The box and grid layouts (31 to 34) and the text edit (36) belong to subsystems not in this build
        // yet; g_ui, UIWidget and the layouts bind what exists.
        .globals({"stripTextMarkup"})
        .functions("g_app",
                   {"setForegroundPaneMaxFps", "setBackgroundPaneMaxFps", "setForegroundCachingEnabled",
                    "isOnInputEvent", "getForegroundPaneFps", "getBackgroundPaneFps", "getForegroundPaneMaxFps",
                    "getBackgroundPaneMaxFps", "getBackgroundPaneFrameDelay", "doScreenshot"})
        .table("g_window", {"move",
                            "resize",
                            "show",
                            "hide",
                            "poll",
                            "maximize",
                            "restoreMouseCursor",
                            "showMouse",
                            "hideMouse",
                            "setTitle",
                            "setMouseCursor",
                            "setMinimumSize",
                            "setFullscreen",
                            "setVerticalSync",
                            "setIcon",
                            "setClipboardText",
                            "getDisplaySize",
                            "getClipboardText",
                            "getPlatformType",
                            "getDisplayWidth",
                            "getDisplayHeight",
                            "getUnmaximizedSize",
                            "getSize",
                            "getWidth",
                            "getHeight",
                            "getUnmaximizedPos",
                            "getPosition",
                            "getX",
                            "getY",
                            "getMousePosition",
                            "getKeyboardModifiers",
                            "getScaling",
                            "vibrate",
                            "getSafeInsets",
                            "isTouchFirst",
                            "isKeyPressed",
                            "isMouseButtonPressed",
                            "isVisible",
                            "isFullscreen",
                            "isMaximized",
                            "hasFocus",
                            "flash"})
        .table("g_mouse", {"loadCursors", "addCursor", "pushCursor", "popCursor", "isCursorChanged", "isPressed"})
        .table("g_graphics", {"getViewportSize", "getVendor", "getRenderer", "getVersion", "screenshot", "getDrawCalls",
                              "getAverageDrawCalls", "getTextureBinds", "getVboUploads", "getBatches", "getQuads"})
        .table("g_batcher", {"setEnabled", "isEnabled", "setTextureSlots", "getTextureSlots"})
        .table("g_textures", {"preload", "clearCache", "liveReload"})
        .table("g_ui", {"getRootWidget", "getDraggingWidget", "getPressedWidget", "isMouseGrabbed", "isKeyboardGrabbed",
                        "setDebugWidgetReferences", "scale", "getScale", "getMousePosition", "getSize"})
        .table("g_fonts", {"clearFonts", "importFont", "fontExists", "setDefaultFont"})
        .klass("UIWidget", "LuaObject",
               {"addChild",
                "insertChild",
                "removeChild",
                "focusChild",
                "focusNextChild",
                "focusPreviousChild",
                "lowerChild",
                "raiseChild",
                "moveChildToIndex",
                "lockChild",
                "unlockChild",
                "addAnchor",
                "removeAnchor",
                "fill",
                "centerIn",
                "breakAnchors",
                "updateParentLayout",
                "updateLayout",
                "lock",
                "unlock",
                "focus",
                "lower",
                "raise",
                "grabMouse",
                "ungrabMouse",
                "grabKeyboard",
                "ungrabKeyboard",
                "bindRectToParent",
                "destroy",
                "destroyChildren",
                "setId",
                "setParent",
                "setLayout",
                "setRect",
                "setEnabled",
                "setVisible",
                "setOn",
                "setChecked",
                "setFocusable",
                "setPhantom",
                "setDraggable",
                "setFixedSize",
                "setClipping",
                "setLastFocusReason",
                "setAutoFocusPolicy",
                "setAutoRepeatDelay",
                "setVirtualOffset",
                "isVisible",
                "isChildLocked",
                "hasChild",
                "getChildIndex",
                "beginBatchUpdate",
                "endBatchUpdate",
                "getMarginRect",
                "getPaddingRect",
                "getChildrenRect",
                "getAnchoredLayout",
                "getRootParent",
                "getChildAfter",
                "getChildBefore",
                "getChildById",
                "getChildByPos",
                "getChildByIndex",
                "recursiveGetChildById",
                "recursiveGetChildByPos",
                "recursiveGetChildren",
                "recursiveGetChildrenByPos",
                "recursiveGetChildrenByMarginPos",
                "backwardsGetWidgetById",
                "resize",
                "move",
                "hide",
                "show",
                "disable",
                "enable",
                "isActive",
                "isEnabled",
                "isDisabled",
                "isFocused",
                "isHovered",
                "isPressed",
                "isFirst",
                "isMiddle",
                "isLast",
                "isAlternate",
                "isChecked",
                "isOn",
                "isDragging",
                "isHidden",
                "isExplicitlyEnabled",
                "isExplicitlyVisible",
                "isFocusable",
                "isPhantom",
                "isDraggable",
                "isFixedSize",
                "isClipping",
                "isDestroyed",
                "hasChildren",
                "containsMarginPoint",
                "containsPaddingPoint",
                "containsPoint",
                "getId",
                "getParent",
                "getFocusedChild",
                "getChildren",
                "getFirstChild",
                "getLastChild",
                "getLayout",
                "getChildCount",
                "getLastFocusReason",
                "getAutoFocusPolicy",
                "getAutoRepeatDelay",
                "getVirtualOffset",
                "getLastClickPosition",
                "setX",
                "setY",
                "setWidth",
                "setHeight",
                "setSize",
                "setPosition",
                "setMargin",
                "setMarginHorizontal",
                "setMarginVertical",
                "setMarginTop",
                "setMarginRight",
                "setMarginBottom",
                "setMarginLeft",
                "setPadding",
                "setPaddingHorizontal",
                "setPaddingVertical",
                "setPaddingTop",
                "setPaddingRight",
                "setPaddingBottom",
                "setPaddingLeft",
                "getX",
                "getY",
                "getPosition",
                "getWidth",
                "getHeight",
                "getSize",
                "getRect",
                "getMarginTop",
                "getMarginRight",
                "getMarginBottom",
                "getMarginLeft",
                "getPaddingTop",
                "getPaddingRight",
                "getPaddingBottom",
                "getPaddingLeft"},
               true)
        .klass("UILayout", "LuaObject",
               {"update", "updateLater", "applyStyle", "addWidget", "removeWidget", "disableUpdates", "enableUpdates",
                "setParent", "getParentWidget", "isUpdateDisabled", "isUpdating", "isUIAnchorLayout", "isUIBoxLayout",
                "isUIHorizontalLayout", "isUIVerticalLayout", "isUIGridLayout"})
        .klass("UIAnchorLayout", "UILayout", {"removeAnchors", "centerIn", "fill"}, true)
        .klass("ShaderProgram", "LuaObject", {})
        .klass("PainterShaderProgram", "LuaObject", {"addMultiTexture"})
        .klass("Connection", "LuaObject", {"getIp"})
        .klass("Protocol", "LuaObject",
               {"connect", "disconnect", "isConnected", "isConnecting", "getConnection", "setConnection", "send",
                "recv", "setXteaKey", "getXteaKey", "generateXteaKey", "enableXteaEncryption", "enableChecksum"},
               true)
        .klass("InputMessage", "LuaObject",
               {"setBuffer", "getBuffer", "skipBytes",   "getU8",         "getU16",         "getU32",
                "getU64",    "getS8",     "getS16",      "getS32",        "getS64",         "getString",
                "peekU8",    "peekU16",   "peekU32",     "peekU64",       "peekS8",         "peekS16",
                "peekS32",   "peekS64",   "getReadSize", "getUnreadSize", "getMessageSize", "eof"},
               true)
        .klass("OutputMessage", "LuaObject",
               {"getBuffer", "reset", "addU8", "addU16", "addU32", "addU64", "addString", "addPaddingBytes",
                "encryptRsa", "getMessageSize", "setMessageSize", "getWritePos", "setWritePos"},
               true)
        .table("g_http", {"get", "post", "download", "saveFile", "ws", "wsSend", "wsClose", "cancel", "setUserAgent"});
    // Flattens the description into one line per registration call. A table or class adds a
    // heading line of its own, and the functions follow as binding lines. A class with an empty
    // list, such as SoundSource, therefore still takes up a place in the order without adding a
    // binding. A class whose last argument is true has one binding more than it has names:
    // UIAnchorLayout lists three and counts as four, and InputMessage lists 24 and counts as 25.
    return golden.lines();
}

// Runs in three steps: record the real calls, check the size of the expected list, then compare
// the two line by line. When it fails, the first mismatch is the one to look at. One forgotten
// binding shifts all later lines up by one, so everything after it would differ as well although
// only a single entry is wrong. The reported index counts from 0 and includes the table and class
// headings, so it is not the number of a binding.
TEST(FrameworkLuaApiTest, RegistersEveryTableClassAndFunctionInItsOrder)
{
    // The recorder runs the lambda and returns the registration calls made inside it. Only what
    // happens within the lambda is part of the comparison, so a registration that belongs to this
    // interface has to be reached from registerFrameworkLuaApi. If it were made elsewhere, it
    // would be absent from these lines, and the comparison would stop at the place where the list
    // expects it.
    const std::vector<std::string> recorded = luagolden::record([] { registerFrameworkLuaApi(); });

    // Built independently of the recording. Nothing is copied from the recorded lines, since a
    // list derived from them would agree with whatever the code registers and could not reveal a
    // lost or renamed function.
    const std::vector<std::string> expected = expectedRegistration();
    // The binding counts of the rows built here: 15 global functions, 17 + 29 + 5 + 5 + 7 + 9 + 8 + 3 + 28
    // singleton functions, 11 + 13 + 4 + 6 class bindings, 8 + 10 sound, stripTextMarkup, 10 more of g_app,
    // 42 of g_window, 6 of g_mouse, 11 graphics, 4 of g_batcher, 3 of g_textures; of the UI as far as it is
    // built, 10 of g_ui, then 4 of g_fonts, 1 + 149 of UIWidget, 16 of UILayout and 1 + 3 of
    // UIAnchorLayout; 1 shader program, 1 + 14 + 25 + 14 network and 9 http.
    const auto bindings = std::count_if(expected.begin(), expected.end(), [](const std::string& line) {
        // A line counts as a binding unless it is a heading. The space in each prefix belongs to
        // the match: it limits the exclusion to a heading word followed by a name, so a line
        // beginning with a longer word such as "tables" would still be counted. If the text form
        // of the headings changes, these prefixes have to change too, or the headings would be
        // counted as bindings and the total below would no longer hold.
        return !line.starts_with("table ") && !line.starts_with("class ");
    });
    // Counts the expected list and not the recording, so an entry lost from the list is noticed
    // even if the code lost the same one. The running total is 126 after g_resources, 160 after
    // ScheduledEvent, 178 after SoundChannel, 189 after the second g_app group, 269 after g_fonts,
    // 439 after UIAnchorLayout, 440 after the shader classes, 494 after OutputMessage and 503
    // after g_http. Someone who adds a binding has to raise this number and the matching figure in
    // the breakdown above. The assertion stops the test, because comparing against a wrong list
    // would only mislead.
    ASSERT_EQ(bindings, 503);
    // Line by line first, so that a failure names the first call out of place.
    for (size_t i = 0; i < std::min(expected.size(), recorded.size()); ++i)
        ASSERT_EQ(recorded[i], expected[i]) << "registration call " << i;
    // The loop ends with the shorter of the two lists, which keeps both indexes in range but
    // leaves any surplus lines unseen. This comparison finds them. If the code registers one more
    // function after the last g_http entry, every compared line matches and only the sizes differ.
    // If nothing at all was recorded, the loop does not run once and this is the check that fails.
    // It comes last so that a mismatch inside the lists is reported with its position first, which
    // says more than two different sizes.
    EXPECT_EQ(recorded.size(), expected.size());
}

} // namespace
