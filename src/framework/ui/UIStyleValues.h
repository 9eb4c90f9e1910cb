#pragma once

#include "framework/core/const.h"
#include "framework/markup/QvMLNode.h"
#include "framework/util/cast.h"
#include "framework/util/path.h"

#include <string>

// Readers of style values beyond the node's own typed casts.

/// Calls `visit` with each child that is not null, in order, over the node's own list: the node must not
/// gain or lose children meanwhile.
template <typename F> void forEachStyleChild(const QvMLNode& node, F&& visit)
{
    for (const QvMLNodePtr& child : node.allChildren())
        if (child && !child->isNull())
            visit(child);
}

/// The node's value as T, as QvMLNode::value<T> reads it, for T among int, bool, float, Point, Size, Rect
/// and Color. The widgets of a style read its values over and over: a value written as it is is
/// translated once for all of them, while one naming a UI variable is read anew each time, since the
/// variable may be defined again.
template <typename T> T styleValue(const QvMLNode& node);
/// translateAlignment of the node's value read as text, translated once in the same way.
Fw::AlignmentFlag styleAlignment(const QvMLNode& node);

/// A part of a composite value ("border", "margin", "padding") as T; throws stdext::cast_exception.
template <typename T> T castStylePart(const std::string& text)
{
    T out{};
    if (stdext::cast<T>(text, out))
        return out;
    // demangle_type hands out one buffer: take each name before asking for the next.
    const std::string sourceType = stdext::demangle_type<std::string>();
    const std::string targetType = stdext::demangle_type<T>();
    throw stdext::cast_exception(sourceType, targetType);
}

/// A path value, made absolute against the directory of the file the node came from.
inline std::string stylePath(const QvMLNode& node)
{
    return stdext::resolve_path(node.value<std::string>(), node.source());
}

/// The chunk name of the Lua code a style key carries: "@<source>: [<tag>]".
inline std::string styleChunkName(const QvMLNode& node)
{
    return "@" + node.source() + ": [" + std::string(node.tag()) + "]";
}
