// The base style keys (geometry, background, icon, states, border, margins, paddings, layout,
// tooltip, anchors, and the "@" and "&" keys that attach Lua code) and the fields they set.

#include "framework/ui/UIWidget.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/markup/QvMLException.h"
#include "framework/ui/UIAnchorLayout.h"
#include "framework/ui/UIGridLayout.h"
#include "framework/ui/UIHorizontalLayout.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleKeys.h"
#include "framework/ui/UIStyleValues.h"
#include "framework/ui/UITranslator.h"
#include "framework/ui/UIVerticalLayout.h"
#include "framework/util/string.h"

#include <algorithm>
#include <boost/container/small_vector.hpp>
#include <cmath>
#include <fmt/format.h>

namespace {

// Applies a style node to a widget in two passes over the same list of child nodes. The first
// stores the Lua functions and values of the "@" and "&" keys, so they are in place when the
// second sends the other keys to their setters. Keys made of several parts (edges, layout,
// anchors) go to parse helpers, which split the text, resolve variables and then call the same
// kind of setter. Anchor keys need a parent that already has an anchor layout. The field setters
// at the end hold what the draw code reads later. Without a Lua state, keys that carry code throw,
// while tooltip values are dropped quietly.
void requireLua(const QvMLNode& node)
{
    if (!g_lua.isInitialized())
        throw QvMLException(node, "no Lua state for the code of this key");
}

/// Stores a value in a Lua field of the widget; without a Lua state there are no fields to hold it.
template <typename T> void storeLuaField(UIWidget& widget, const std::string& key, const T& value)
{
    if (!g_lua.isInitialized())
        return;
    // The value travels on the Lua stack: setLuaField takes only the key, so the push has to come
    // right before it.
    push_luavalue(value);
    widget.setLuaField(key);
}

} // namespace

// Runs again whenever a style is applied anew; m_firstStyle tells the first run from later ones.
// Keys take effect in list order, so a later one overrides an earlier one: margin 5 then
// margin-left 10 leaves 10 on the left, the reverse order leaves 5. An exception from a key ends
// the walk, and the keys before it stay applied.
void UIWidget::parseBaseStyle(const QvMLNodePtr& styleNode)
{
    // A copy, on the stack for the usual sizes: the keys' setters reach other code, which must not
    // change the list walked here.
    boost::container::small_vector<QvMLNodePtr, 24> nodes;
    // Up to 24 nodes fit in the vector's inline storage; a longer style moves to the heap and
    // works the same.
    forEachStyleChild(*styleNode, [&nodes](const QvMLNodePtr& node) { nodes.push_back(node); });

    // Lua fields first: "@" functions once, at the first application; "&" values at every one.
    for (const QvMLNodePtr& node : nodes) {
        const std::string_view tag = node->tag();
        if (tag.starts_with('@')) {
            // Skipping here leaves the field alone on later runs, so a function that other code
            // has put there since is not replaced by the one from the style.
            if (!m_firstStyle)
                continue;
            requireLua(*node);
            g_lua.loadFunction(node->value<std::string>(), styleChunkName(*node));
            // Cuts off the prefix character: "@onClick" fills the field "onClick".
            setLuaField(std::string(tag.substr(1)));
        } else if (tag.starts_with('&')) {
            requireLua(*node);
            // Unlike an "@" key, the text is evaluated now and its result is what the field gets,
            // so each new application computes it afresh.
            g_lua.evaluateExpression(node->value<std::string>(), styleChunkName(*node));
            setLuaField(std::string(tag.substr(1)));
        }
    }

    for (const QvMLNodePtr& node : nodes) {
        // The list is not filtered between the passes, so the "@" and "&" nodes come by here a
        // second time.
        const StyleKey key = findStyleKey(*node);
        switch (key) {
        case StyleKey::Color:
            setColor(styleValue<Color>(*node));
            break;
        case StyleKey::X:
            setX(styleValue<int>(*node));
            break;
        case StyleKey::Y:
            setY(styleValue<int>(*node));
            break;
        case StyleKey::Pos:
            setPosition(styleValue<Point>(*node));
            break;
        case StyleKey::Width:
            setWidth(styleValue<int>(*node));
            break;
        case StyleKey::Height:
            setHeight(styleValue<int>(*node));
            break;
        case StyleKey::Rect:
            setRect(styleValue<Rect>(*node));
            break;
        case StyleKey::Background:
        case StyleKey::BackgroundColor:
            setBackgroundColor(styleValue<Color>(*node));
            break;
        case StyleKey::BackgroundOffsetX:
            setBackgroundOffsetX(styleValue<int>(*node));
            break;
        case StyleKey::BackgroundOffsetY:
            setBackgroundOffsetY(styleValue<int>(*node));
            break;
        case StyleKey::BackgroundOffset:
            setBackgroundOffset(styleValue<Point>(*node));
            break;
        case StyleKey::BackgroundWidth:
            setBackgroundWidth(styleValue<int>(*node));
            break;
        case StyleKey::BackgroundHeight:
            setBackgroundHeight(styleValue<int>(*node));
            break;
        case StyleKey::BackgroundSize:
            setBackgroundSize(styleValue<Size>(*node));
            break;
        case StyleKey::BackgroundRect:
            setBackgroundRect(styleValue<Rect>(*node));
            break;
        case StyleKey::Icon:
        case StyleKey::IconSource:
            setIcon(stylePath(*node));
            break;
        case StyleKey::IconColor:
            setIconColor(styleValue<Color>(*node));
            break;
        case StyleKey::IconOffsetX:
            setIconOffsetX(styleValue<int>(*node));
            break;
        case StyleKey::IconOffsetY:
            setIconOffsetY(styleValue<int>(*node));
            break;
        case StyleKey::IconOffset:
            setIconOffset(styleValue<Point>(*node));
            break;
        case StyleKey::IconWidth:
            setIconWidth(styleValue<int>(*node));
            break;
        case StyleKey::IconHeight:
            setIconHeight(styleValue<int>(*node));
            break;
        case StyleKey::IconSize:
            setIconSize(styleValue<Size>(*node));
            break;
        case StyleKey::IconRect:
            setIconRect(styleValue<Rect>(*node));
            break;
        case StyleKey::IconClip:
            setIconClip(styleValue<Rect>(*node));
            break;
        case StyleKey::IconAlign:
            setIconAlign(styleAlignment(*node));
            break;
        case StyleKey::Opacity:
            setOpacity(styleValue<float>(*node));
            break;
        case StyleKey::Rotation:
            setRotation(styleValue<float>(*node));
            break;
        case StyleKey::Enabled:
            setEnabled(styleValue<bool>(*node));
            break;
        case StyleKey::Visible:
            setVisible(styleValue<bool>(*node));
            break;
        case StyleKey::Checked:
            setChecked(styleValue<bool>(*node));
            break;
        case StyleKey::Draggable:
            setDraggable(styleValue<bool>(*node));
            break;
        case StyleKey::On:
            setOn(styleValue<bool>(*node));
            break;
        case StyleKey::Focusable:
            setFocusable(styleValue<bool>(*node));
            break;
        case StyleKey::AutoFocus:
            setAutoFocusPolicy(translateAutoFocusPolicy(node->value<std::string>()));
            break;
        case StyleKey::Phantom:
            setPhantom(styleValue<bool>(*node));
            break;
        case StyleKey::Size:
            setSize(styleValue<Size>(*node));
            break;
        case StyleKey::FixedSize:
            setFixedSize(styleValue<bool>(*node));
            break;
        case StyleKey::Clipping:
            // Written straight to the field: draw() reads it once at its start, so a change shows
            // from the next draw on.
            m_clipping = styleValue<bool>(*node);
            break;
        case StyleKey::Border: {
            // The parts are read as written: no variable stands for them.
            const std::vector<std::string> parts = stdext::split(node->rawValue(), " ");
            // Checked before either setter runs, so a wrong count changes nothing. "2 #ff0000"
            // gives the width "2" and the color "#ff0000"; a color written with spaces would make
            // more than two parts and be refused.
            if (parts.size() != 2)
                throw QvMLException(*node, "border param must have its width followed by its color");
            setBorderWidth(castStylePart<int>(parts[0]));
            setBorderColor(castStylePart<Color>(parts[1]));
            break;
        }
        case StyleKey::BorderWidth:
            setBorderWidth(styleValue<int>(*node));
            break;
        case StyleKey::BorderWidthTop:
            setBorderWidthTop(styleValue<int>(*node));
            break;
        case StyleKey::BorderWidthRight:
            setBorderWidthRight(styleValue<int>(*node));
            break;
        case StyleKey::BorderWidthBottom:
            setBorderWidthBottom(styleValue<int>(*node));
            break;
        case StyleKey::BorderWidthLeft:
            setBorderWidthLeft(styleValue<int>(*node));
            break;
        case StyleKey::BorderColor:
            setBorderColor(styleValue<Color>(*node));
            break;
        case StyleKey::BorderColorTop:
            setBorderColorTop(styleValue<Color>(*node));
            break;
        case StyleKey::BorderColorRight:
            setBorderColorRight(styleValue<Color>(*node));
            break;
        case StyleKey::BorderColorBottom:
            setBorderColorBottom(styleValue<Color>(*node));
            break;
        case StyleKey::BorderColorLeft:
            setBorderColorLeft(styleValue<Color>(*node));
            break;
        case StyleKey::MarginTop:
            setMarginTop(styleValue<int>(*node));
            break;
        case StyleKey::MarginRight:
            setMarginRight(styleValue<int>(*node));
            break;
        case StyleKey::MarginBottom:
            setMarginBottom(styleValue<int>(*node));
            break;
        case StyleKey::MarginLeft:
            setMarginLeft(styleValue<int>(*node));
            break;
        case StyleKey::Margin: {
            // The order top, right, bottom, left is a contract with the side table in
            // parseEdgesKey, which picks setters by index; swapping two entries would swap the
            // sides.
            static void (UIWidget::*const setters[4])(int) = {&UIWidget::setMarginTop, &UIWidget::setMarginRight,
                                                              &UIWidget::setMarginBottom, &UIWidget::setMarginLeft};
            parseEdgesKey(node, setters);
            break;
        }
        case StyleKey::PaddingTop:
            setPaddingTop(styleValue<int>(*node));
            break;
        case StyleKey::PaddingRight:
            setPaddingRight(styleValue<int>(*node));
            break;
        case StyleKey::PaddingBottom:
            setPaddingBottom(styleValue<int>(*node));
            break;
        case StyleKey::PaddingLeft:
            setPaddingLeft(styleValue<int>(*node));
            break;
        case StyleKey::Padding: {
            // Must keep the same side order as the margin table above.
            static void (UIWidget::*const setters[4])(int) = {&UIWidget::setPaddingTop, &UIWidget::setPaddingRight,
                                                              &UIWidget::setPaddingBottom, &UIWidget::setPaddingLeft};
            parseEdgesKey(node, setters);
            break;
        }
        case StyleKey::Layout:
            parseLayoutKey(node);
            break;
        case StyleKey::Tooltip:
            storeLuaField(*this, "tooltip", node->value<std::string>());
            break;
        case StyleKey::TooltipTextAlign:
            // Goes to Lua as a plain integer, so scripts see the number of the alignment and not
            // its name.
            storeLuaField(*this, "tooltipTextAlign", int(styleAlignment(*node)));
            break;
        case StyleKey::TooltipTextOffset: {
            const std::string text = node->value<std::string>();
            Point offset;
            // A malformed offset costs only a log line: the field keeps what it had and the
            // remaining keys still apply.
            if (stdext::cast<Point>(text, offset))
                storeLuaField(*this, "tooltipTextOffset", offset);
            else
                g_logger.warning("{}: invalid tooltip-text-offset '{}'", node->source(), text);
            break;
        }
        case StyleKey::None: {
            std::string_view edgeName;
            // Anchor keys carry the edge in their tag, so they have no entry of their own among
            // the style keys and arrive as None. A tag that is not an anchor either is passed over
            // without an error.
            if (splitAnchorKey(node->tag(), edgeName))
                parseAnchorKey(node, edgeName);
            break;
        }
        default:
            // The id, image and text keys are read elsewhere.
            break;
        }
    }
}

void UIWidget::parseEdgesKey(const QvMLNodePtr& node, void (UIWidget::*const setters[4])(int))
{
    // Each part may name a variable of its own; the value as a whole names none.
    std::vector<int> values;
    // All parts are converted before the first setter is called, so an exception from one of them
    // leaves all four sides as they were.
    for (const std::string& part : stdext::split(node->rawValue(), " "))
        values.push_back(castStylePart<int>(g_ui.getQvUIVarSafe(part)));
    // Like the CSS shorthand: top, right, bottom, left; missing sides repeat their opposites.
    static constexpr int kSidesFrom[5][4] = {{}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    // No parts or more than four change nothing and raise no error. The test also guards the table
    // lookup below, whose row 0 is only a placeholder and which ends at row 4.
    if (values.empty() || values.size() > 4)
        return;
    // The number of values picks the row, and the row says which value each side takes. "4 8" uses
    // {0, 1, 0, 1}: top 4, right 8, bottom 4, left 8. "1 2 3" uses {0, 1, 2, 1}: top 1, right 2,
    // bottom 3, left 2.
    for (int side = 0; side < 4; ++side)
        (this->*setters[side])(values[kSidesFrom[values.size()][side]]);
}

void UIWidget::parseLayoutKey(const QvMLNodePtr& node)
{
    // The type may be the value of the key itself or a nested "type" child. With neither it is
    // empty, and the nested keys adjust the layout the widget already has.
    const std::string type = node->hasValue() ? node->value<std::string>() : node->valueAt<std::string>("type", {});
    if (!type.empty()) {
        const UIWidgetPtr self = selfAs<UIWidget>();
        UILayoutPtr layout;
        if (type == "horizontalBox")
            layout = std::make_shared<UIHorizontalLayout>(self);
        else if (type == "verticalBox")
            layout = std::make_shared<UIVerticalLayout>(self);
        else if (type == "grid")
            layout = std::make_shared<UIGridLayout>(self);
        else if (type == "anchor")
            layout = std::make_shared<UIAnchorLayout>(self);
        else
            throw QvMLException(*node, "cannot determine layout type");
        // Reached only with a known type, since an unknown one throws first and leaves the old
        // layout in place. Each application that names a type installs a new layout object, even
        // if the type is the same as before.
        setLayout(layout);
    }
    // Comes after setLayout so that nested keys reach the layout just chosen. If no type was given
    // and the widget has no layout, they are ignored.
    if (node->hasChildren() && m_layout)
        m_layout->applyStyle(node);
}

void UIWidget::parseAnchorKey(const QvMLNodePtr& node, std::string_view edgeName)
{
    const UIWidgetPtr parent = getParent();
    if (!parent) {
        // Later applications of a widget taken out of its parent keep its other keys.
        if (m_firstStyle)
            throw QvMLException(*node, "cannot create anchor, there is no parent widget!");
        return;
    }
    // The anchors belong to the parent's layout, so the parent must have received its anchor
    // layout before a child's anchor keys are applied.
    const UILayoutPtr& parentLayout = parent->getLayout();
    if (!parentLayout || !parentLayout->isUIAnchorLayout())
        throw QvMLException(*node, "cannot create anchor, the parent widget doesn't use anchor layout!");

    static const std::string fillAlias = styleAliasOf("fill");
    static const std::string centerInAlias = styleAliasOf("centerIn");
    const std::string value = node->value<std::string>();
    // The two whole-widget keys take just a widget id as their value, without an edge, so they
    // must be handled before the value is split at the dot.
    if (edgeName == "fill" || edgeName == fillAlias) {
        fill(value);
        return;
    }
    if (edgeName == "centerIn" || edgeName == centerInAlias) {
        centerIn(value);
        return;
    }

    const Fw::AnchorEdge anchoredEdge = translateAnchorEdge(std::string(edgeName));
    // Lets a later style take back an anchor set by an earlier one. The word has no dot, so it
    // would fail the two-part check below.
    if (value == "none") {
        removeAnchor(anchoredEdge);
        return;
    }
    // "parent.bottom" splits into the widget id "parent" and the edge "bottom". Each half may then
    // name a variable of its own.
    const std::vector<std::string> parts = stdext::split(value, ".");
    if (parts.size() != 2)
        throw QvMLException(*node, "invalid anchor description");
    const std::string hookedWidgetId = g_ui.getQvUIVarSafe(parts[0]);
    const Fw::AnchorEdge hookedEdge = translateAnchorEdge(g_ui.getQvUIVarSafe(parts[1]));
    // AnchorNone stands for a name that is not an edge. Both ends are checked before addAnchor, so
    // a bad key adds nothing to the layout.
    if (anchoredEdge == Fw::AnchorNone)
        throw QvMLException(*node, "invalid anchor edge");
    if (hookedEdge == Fw::AnchorNone)
        throw QvMLException(*node, "invalid anchor target edge");
    // The target is handed on as an id; whether a widget with that id exists is not checked here.
    addAnchor(anchoredEdge, hookedWidgetId, hookedEdge);
}

// Fields

void UIWidget::setBackgroundOffsetX(int x)
{
    // Replaces the left edge and keeps the right one, so the width changes too: edges 0 to 9 with
    // x = 3 become 3 to 9, seven wide instead of ten.
    m_backgroundRect = clampedUiRect(x, m_backgroundRect.top(), m_backgroundRect.right(), m_backgroundRect.bottom());
}

void UIWidget::setBackgroundOffsetY(int y)
{
    m_backgroundRect = clampedUiRect(m_backgroundRect.left(), y, m_backgroundRect.right(), m_backgroundRect.bottom());
}

void UIWidget::setBackgroundOffset(const Point& offset)
{
    // drawBackground uses the top left corner of this rect as an offset from the widget's corner
    // even when the rect has no valid size; the widget's own size is then used, shifted by the
    // offset.
    m_backgroundRect = movedUiRect(m_backgroundRect, offset);
}

void UIWidget::setBackgroundWidth(int width)
{
    // The width counts in drawBackground only once the whole rect is valid; until then the
    // background keeps the widget's size.
    m_backgroundRect = withUiWidth(m_backgroundRect, width);
}

void UIWidget::setBackgroundHeight(int height)
{
    m_backgroundRect = withUiHeight(m_backgroundRect, height);
}

void UIWidget::setBackgroundSize(const Size& size)
{
    m_backgroundRect = withUiSize(m_backgroundRect, size);
}

void UIWidget::setBackgroundRect(const Rect& rect)
{
    m_backgroundRect = clampedUiRect(rect);
}

void UIWidget::setIcon(const std::string& iconFile)
{
    UIWidgetIcon& fields = icon();
    // An empty path removes the texture, and drawIcon then draws nothing, but the clip, rect,
    // color and offset stay for the next icon.
    fields.texture = iconFile.empty() ? nullptr : g_textures.getTexture(iconFile);
    // The whole texture is only the default: a valid clip is kept, so the icon-clip key may come
    // before or after the icon key.
    if (fields.texture && !fields.clip.isValid())
        fields.clip = Rect(0, 0, fields.texture->getWidth(), fields.texture->getHeight());
}

void UIWidget::setIconWidth(int width)
{
    UIWidgetIcon& fields = icon();
    fields.rect = withUiWidth(fields.rect, width);
}

void UIWidget::setIconHeight(int height)
{
    UIWidgetIcon& fields = icon();
    fields.rect = withUiHeight(fields.rect, height);
}

void UIWidget::setIconSize(const Size& size)
{
    UIWidgetIcon& fields = icon();
    // Once this rect is valid, drawIcon places the icon by it, relative to the widget's top left
    // corner, and no longer looks at the icon's alignment. Without a valid rect the icon takes the
    // size of its clip.
    fields.rect = withUiSize(fields.rect, size);
}

void UIWidget::setIconRect(const Rect& rect)
{
    icon().rect = clampedUiRect(rect);
}

void UIWidget::setBorderWidth(int width)
{
    // Overwrites all four sides, so a width for a single side has to be set after this one to
    // last.
    m_borderWidth = {width, width, width, width};
    updateLayout();
}

void UIWidget::setBorderColor(const Color& color)
{
    m_borderColor = {color, color, color, color};
    updateLayout();
}

void UIWidget::setOpacity(float opacity)
{
    // std::clamp would let NaN through, as every comparison with it is false, so NaN is refused
    // and the old opacity stays. Other values are pulled into range: 1.5 becomes 1 and -0.2
    // becomes 0.
    if (!std::isnan(opacity))
        m_opacity = std::clamp(opacity, 0.0f, 1.0f);
}

void UIWidget::setRotation(float degrees)
{
    // Infinity is refused as well as NaN, because draw() takes the remainder by 360 and that of
    // infinity is NaN. Finite angles are stored unreduced, in degrees: 725 stays 725 here and is
    // drawn as 5.
    if (std::isfinite(degrees))
        m_rotation = degrees;
}
