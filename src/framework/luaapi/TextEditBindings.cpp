/*
 * Makes the text edit widget available to scripts as a class derived from UIWidget, with a create
 * function and the widget's own methods. It also defines how a TextMarkupSpan becomes a Lua table,
 * which getMarkupAt needs for its result. That conversion stands before the registration and
 * outside the namespace, while the registration itself passes member pointers to a small local
 * helper.
 */
#include "framework/luaapi/FrameworkLuaApiSegments.h"

#include "framework/lua/LuaBinder.h"
#include "framework/lua/LuaInterface.h"
#include "framework/lua/LuaValueCasts.h"
#include "framework/text/TextMarkup.h"
#include "framework/ui/UITextEdit.h"

#include <memory>
#include <utility>

/// A span as scripts see it (getMarkupAt's result): its colour always, its tooltip, link and keyword
/// only when not empty. The binder's templates find it by the span's type where they push the result.
static int push_luavalue(const TextMarkupSpan& span)
{
    // Room for no array entries and four named ones: the colour and up to three texts. This is a
    // size hint, so a span with nothing but a link simply ends up with two fields, color and link.
    g_lua.createTable(0, 4);
    push_luavalue(span.color);
    // Stores the value just pushed under this name and takes it off the stack, which leaves the
    // table on top for the next field.
    g_lua.setField("color");
    // The pairs hold pointers, so the strings are not copied. The list compiles because its pairs
    // have one common type, a C string and a pointer to a string; a field of another type needs
    // its own code, as color has.
    for (const auto& [name, text] :
         {std::pair{"tooltip", &span.tooltip}, std::pair{"link", &span.link}, std::pair{"keyword", &span.keyword}}) {
        // An empty text leaves the field out, so a script sees nil and can test it with a plain
        // if; an empty string would count as true in Lua.
        if (text->empty())
            continue;
        push_luavalue(*text);
        g_lua.setField(name);
    }
    // The number of values left on the stack for the caller: the one table, however many fields it
    // has.
    return 1;
}

namespace luaapi {

void registerTextEditClass(LuaInterface& lua)
{
    // With UIWidget as the base, the general widget methods are reached through it, and the list
    // below holds what is bound for the text edit itself.
    lua.registerClass<UITextEdit, UIWidget>();
    // The widget is created under shared ownership, so Lua and the C++ side can hold it at the
    // same time.
    lua.bindClassStaticFunction<UITextEdit>("create", [] { return std::make_shared<UITextEdit>(); });
    // Saves repeating the class name on each line. The auto parameter accepts any member
    // signature, but not an overloaded name, because its type could not be deduced. The lambda
    // refers to lua by reference and must not outlive this function.
    const auto bind = [&lua](const char* name, auto member) { lua.bindClassMemberFunction<UITextEdit>(name, member); };

    bind("setCursorPos", &UITextEdit::setCursorPos);
    bind("setSelection", &UITextEdit::setSelection);
    bind("setCursorVisible", &UITextEdit::setCursorVisible);
    bind("setChangeCursorImage", &UITextEdit::setChangeCursorImage);
    bind("setTextHidden", &UITextEdit::setTextHidden);
    bind("setPlaceholder", &UITextEdit::setPlaceholder);
    bind("setPlaceholderColor", &UITextEdit::setPlaceholderColor);
    bind("getPlaceholder", &UITextEdit::getPlaceholder);
    bind("getPlaceholderColor", &UITextEdit::getPlaceholderColor);
    bind("hasPlaceholder", &UITextEdit::hasPlaceholder);
    bind("setValidCharacters", &UITextEdit::setValidCharacters);
    bind("setShiftNavigation", &UITextEdit::setShiftNavigation);
    bind("setMultiline", &UITextEdit::setMultiline);
    bind("setNumberOnly", &UITextEdit::setNumberOnly);
    bind("setMinimumNumberValue", &UITextEdit::setMinimumNumberValue);
    bind("setMaximumNumberValue", &UITextEdit::setMaximumNumberValue);
    bind("setEditable", &UITextEdit::setEditable);
    bind("setSelectable", &UITextEdit::setSelectable);
    bind("setSelectionColor", &UITextEdit::setSelectionColor);
    bind("setSelectionBackgroundColor", &UITextEdit::setSelectionBackgroundColor);
    bind("setMaxLength", &UITextEdit::setMaxLength);
    bind("setTextVirtualOffset", &UITextEdit::setTextVirtualOffset);
    bind("getTextVirtualOffset", &UITextEdit::getTextVirtualOffset);
    bind("getTextVirtualSize", &UITextEdit::getTextVirtualSize);
    bind("getTextTotalSize", &UITextEdit::getTextTotalSize);
    bind("moveCursorHorizontally", &UITextEdit::moveCursorHorizontally);
    bind("moveCursorVertically", &UITextEdit::moveCursorVertically);
    bind("appendText", &UITextEdit::appendText);
    bind("wrapText", &UITextEdit::wrapText);
    bind("removeCharacter", &UITextEdit::removeCharacter);
    bind("blinkCursor", &UITextEdit::blinkCursor);
    bind("del", &UITextEdit::del);
    bind("paste", &UITextEdit::paste);
    bind("copy", &UITextEdit::copy);
    bind("cut", &UITextEdit::cut);
    bind("selectAll", &UITextEdit::selectAll);
    bind("clearSelection", &UITextEdit::clearSelection);
    bind("getDisplayedText", &UITextEdit::getDisplayedText);
    bind("getSelection", &UITextEdit::getSelection);
    bind("getTextPos", &UITextEdit::getTextPos);
    bind("getGlyphTextPos", &UITextEdit::getGlyphTextPos);
    // The result goes through push_luavalue above, so a script reads color, tooltip, link and
    // keyword as table fields.
    bind("getMarkupAt", &UITextEdit::getMarkupAt);
    bind("getCursorPos", &UITextEdit::getCursorPos);
    bind("getMaxLength", &UITextEdit::getMaxLength);
    bind("getSelectionStart", &UITextEdit::getSelectionStart);
    bind("getSelectionEnd", &UITextEdit::getSelectionEnd);
    bind("getSelectionColor", &UITextEdit::getSelectionColor);
    bind("getSelectionBackgroundColor", &UITextEdit::getSelectionBackgroundColor);
    bind("hasSelection", &UITextEdit::hasSelection);
    bind("isEditable", &UITextEdit::isEditable);
    bind("isSelectable", &UITextEdit::isSelectable);
    bind("isCursorVisible", &UITextEdit::isCursorVisible);
    bind("isChangingCursorImage", &UITextEdit::isChangingCursorImage);
    bind("isTextHidden", &UITextEdit::isTextHidden);
    bind("isShiftNavigation", &UITextEdit::isShiftNavigation);
    bind("isMultiline", &UITextEdit::isMultiline);
    bind("isNumberOnly", &UITextEdit::isNumberOnly);
    // The limits are read back one by one, matching the separate setters for minimum and maximum
    // above.
    bind("getMinimumNumberValue", &UITextEdit::getMinimumNumberValue);
    bind("getMaximumNumberValue", &UITextEdit::getMaximumNumberValue);
}

} // namespace luaapi
