#pragma once

#include "framework/markup/QvMLNode.h"

#include <cstdint>
#include <string>
#include <string_view>

/// The style keys that widgets read, of the base, image and text groups. Each key but "layout" and
/// the tooltip keys is also accepted under one fixed alias tag (styleAliasOf).
enum class StyleKey : uint8_t
{
    None,
    Id,
    // base
    Color,
    X,
    Y,
    Pos,
    Width,
    Height,
    Rect,
    Background,
    BackgroundColor,
    BackgroundOffsetX,
    BackgroundOffsetY,
    BackgroundOffset,
    BackgroundWidth,
    BackgroundHeight,
    BackgroundSize,
    BackgroundRect,
    Icon,
    IconSource,
    IconColor,
    IconOffsetX,
    IconOffsetY,
    IconOffset,
    IconWidth,
    IconHeight,
    IconSize,
    IconRect,
    IconClip,
    IconAlign,
    Opacity,
    Rotation,
    Enabled,
    Visible,
    Checked,
    Draggable,
    On,
    Focusable,
    AutoFocus,
    Phantom,
    Size,
    FixedSize,
    Clipping,
    Border,
    BorderWidth,
    BorderWidthTop,
    BorderWidthRight,
    BorderWidthBottom,
    BorderWidthLeft,
    BorderColor,
    BorderColorTop,
    BorderColorRight,
    BorderColorBottom,
    BorderColorLeft,
    MarginTop,
    MarginRight,
    MarginBottom,
    MarginLeft,
    Margin,
    PaddingTop,
    PaddingRight,
    PaddingBottom,
    PaddingLeft,
    Padding,
    Layout,
    Tooltip,
    TooltipTextAlign,
    TooltipTextOffset,
    // image
    ImageSource,
    ImageOffsetX,
    ImageOffsetY,
    ImageOffset,
    ImageWidth,
    ImageHeight,
    ImageSize,
    ImageRect,
    ImageClip,
    ImageFixedRatio,
    ImageRepeated,
    ImageSmooth,
    ImageColor,
    ImageBorderTop,
    ImageBorderRight,
    ImageBorderBottom,
    ImageBorderLeft,
    ImageBorder,
    ImageAutoResize,
    // text
    Text,
    TextAlign,
    TextOffset,
    TextWrap,
    TextAutoResize,
    TextHorizontalAutoResize,
    TextVerticalAutoResize,
    TextOnlyUpperCase,
    Font,
    TextMarkup,
};

/// The key a style tag names, by the key itself or by its alias tag; StyleKey::None for any other tag.
/// Tags are matched exactly (case-sensitive).
StyleKey findStyleKey(std::string_view tag);
/// findStyleKey of the node's tag, kept on the node (its tag memo); findStyleKey(node) looks there first.
StyleKey lookUpStyleKey(const QvMLNode& node);

/// findStyleKey of the node's tag, looked up once and then kept on the node.
inline StyleKey findStyleKey(const QvMLNode& node)
{
    if (const uint8_t memo = node.tagMemo())
        return StyleKey(memo - 1);
    return lookUpStyleKey(node);
}

/// The fixed alias tag of a key or word: eight lowercase hexadecimal digits (its 32-bit FNV-1a hash).
std::string styleAliasOf(std::string_view key);

/// For an anchor key ("anchors." or its alias prefix, then an edge name): true, with the edge name.
bool splitAnchorKey(std::string_view tag, std::string_view& edgeName);
