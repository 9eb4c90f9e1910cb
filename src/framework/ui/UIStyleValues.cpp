#include "framework/ui/UIStyleValues.h"

#include "framework/ui/UITextMemo.h"
#include "framework/ui/UITranslator.h"
#include "framework/util/color.h"
#include "framework/util/rect.h"

namespace {

/// A value that the node reads as nothing but its own text: not a UI variable (whose definition may
/// change), nor, read as text, quoted (whose escapes the node resolves).
bool readsAsWritten(std::string_view text)
{
    return !text.starts_with('$') && !text.starts_with('"');
}

} // namespace

template <typename T> T styleValue(const QvMLNode& node)
{
    const std::string_view text = node.rawValue();
    if (!readsAsWritten(text))
        return node.value<T>();
    static UITextMemo<T> memo;
    // A text that is no T throws from the node, with the node named, and leaves nothing behind.
    return memo.get(text, [&node](std::string_view) { return node.value<T>(); });
}

template int styleValue<int>(const QvMLNode&);
template bool styleValue<bool>(const QvMLNode&);
template float styleValue<float>(const QvMLNode&);
template Point styleValue<Point>(const QvMLNode&);
template Size styleValue<Size>(const QvMLNode&);
template Rect styleValue<Rect>(const QvMLNode&);
template Color styleValue<Color>(const QvMLNode&);

Fw::AlignmentFlag styleAlignment(const QvMLNode& node)
{
    const std::string_view text = node.rawValue();
    if (!readsAsWritten(text))
        return translateAlignment(node.value<std::string>());
    static UITextMemo<Fw::AlignmentFlag> memo;
    return memo.get(text, [](std::string_view word) { return translateAlignment(word); });
}
