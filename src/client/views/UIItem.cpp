/*
 * Shows an item with its texts and takes it from scripts, other code or style nodes. Setters
 * change the held items or the display flags and notify the UI manager; drawSelf later reads that
 * state and asks itemTexts what to write. The item and the appearance item are separate: drawing
 * prefers the appearance item, while the item getters and the change events concern only the item.
 * A new id is written into the object already held, so everyone sharing that object sees it.
 */
#include "client/views/UIItem.h"

#include "client/views/GameStyleKey.h"
#include "client/views/GameWidgetDrawing.h"
#include "client/world/Item.h"

#include "framework/core/const.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/Painter.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIStyleValues.h"
#include "framework/util/time.h"

#include <algorithm>
#include <fmt/format.h>

namespace {

// Side of one item cell in pixels before scaling, which is also the smallest size an item is
// scaled by.
constexpr int kTile = 32;

const Color kStackCountColor(0.9058824f, 0.9058824f, 0.9058824f, 1.0f);
const Color kSecondaryCountColor(0.0f, 1.0f, 1.0f, 1.0f);
const Color kEnchantSlotsColor(0.8392157f, 0.5882353f, 1.0f, 1.0f);
const Color kLastMinuteColor(0.9607843f, 0.3686275f, 0.3686275f, 1.0f);
const Color kTimerColor(0.0f, 0.9215686f, 0.0f, 1.0f);

} // namespace

UIItem::UIItem()
{
    setDraggable(true);
}

void UIItem::drawSelf(Fw::DrawPane drawPane)
{
    Painter* painter = g_painter;
    if (!(drawPane & Fw::ForegroundPane) || !painter)
        return;

    gamewidgets::drawBackgroundAndImage(*this);
    const Rect& rect = getRect();

    // Held while it draws: a script run from the drawing may replace it.
    const ItemPtr item = getDrawnItem();
    if (item) {
        if (m_itemVisible) {
            // Scaled to fit the padding rect, the item's bottom-right cell on its bottom-right corner.
            const Rect padding = getPaddingRect();
            // An item smaller than a cell is scaled as a full cell, so it isn't blown up to fill
            // the widget.
            const float size = float(std::max(item->getExactSize(), kTile));
            // The tighter direction decides: a 64 by 48 padding rect and a size of 32 give min(2,
            // 1.5) = 1.5.
            const float scale = std::min(float(padding.width()) / size, float(padding.height()) / size);
            const Point displacement = item->getDisplacement();
            // The right and bottom edges are inclusive, hence the 1. At scale 1.5 with no
            // displacement, the cell starts 48 pixels left of and above the outer corner.
            const Point dest(padding.right() + 1 + int(float(displacement.x - kTile) * scale),
                             padding.bottom() + 1 + int(float(displacement.y - kTile) * scale));
            painter->setColor(getColor());
            item->draw(dest, scale, true);
        }

        const BitmapFontPtr& font = getFontPtr();
        // Forcing the count overrides hidden counts. This doesn't depend on m_itemVisible, so
        // texts can appear without the picture.
        if ((m_itemCountVisible || m_forceItemCountVisible) && font) {
            Rect textRect = rect;
            textRect.setRight(rect.right() - 3);
            const int64_t now = stdext::systime_micros() / 1'000'000;
            for (const ItemText& text : itemTexts(*item, m_forceItemCountVisible, now)) {
                painter->setColor(text.color);
                font->drawText(text.text, textRect, Fw::AlignBottomRight);
            }
        }
        // In whatever colour the texts left.
        if (m_showId && m_itemVisible && font)
            font->drawText(std::to_string(item->getServerId()), rect, Fw::AlignBottomRight);
    }

    gamewidgets::drawBorderIconAndText(*this);
}

std::string UIItem::countText(int count)
{
    // Thousands are cut, not rounded: 9999 stays "9999", 10000 gives "10k" and 19999 gives "19k".
    return count < 10000 ? std::to_string(count) : fmt::format("{}k", count / 1000);
}

std::vector<UIItem::ItemText> UIItem::itemTexts(const Item& item, bool forceCount, int64_t nowSeconds)
{
    std::vector<ItemText> texts;
    const bool stackable = item.isStackable();
    const int secondaryCount = item.getOverlayNumber();
    if (forceCount || (stackable && item.getCount() > 1) || secondaryCount > 0) {
        // The item's own count wins when it is stackable or forced. An unforced, non-stackable
        // item with a secondary count of 5 shows "5" in the secondary colour.
        const bool ownCount = stackable || forceCount;
        texts.push_back({countText(ownCount ? item.getCount() : secondaryCount),
                         ownCount ? kStackCountColor : kSecondaryCountColor});
    }
    if (item.getEnchantSlots() != 0)
        texts.push_back({std::to_string(item.getEnchantSlots()), kEnchantSlotsColor});

    // -1 stands for no timer, so that 0 can still be shown as "0s". An expiry time takes
    // precedence over a duration, which is shown as it stands without counting down here.
    int64_t remaining = -1;
    if (item.getExpireTime() != 0)
        // A timer past its end shows 0, not a time below it.
        remaining = std::max<int64_t>(0, item.getExpireTime() - nowSeconds);
    else if (item.getDuration() != 0)
        remaining = item.getDuration();
    if (remaining >= 0) {
        // Exactly 60 still reads "60s"; above that, minutes are cut, so both 61 and 119 read "1m".
        if (remaining <= 60)
            texts.push_back({fmt::format("{}s", remaining), kLastMinuteColor});
        else
            texts.push_back({fmt::format("{}m", remaining / 60), kTimerColor});
    }
    return texts;
}

void UIItem::setItemId(int id)
{
    // When only the id changes, this points to the same object as m_item, so handlers get one item
    // twice, already carrying the new id. The events are raised even if nothing changed, as with
    // id 0 on an empty widget.
    const ItemPtr oldItem = m_item;
    if (m_item) {
        if (id != 0)
            m_item->setId(uint32_t(id));
        else
            m_item = nullptr;
    } else if (id != 0) {
        m_item = Item::create(id);
    }
    raiseItemChange(oldItem);
}

void UIItem::setItem(const ItemPtr& item)
{
    // Keeps the previous item alive until both handlers have run.
    const ItemPtr oldItem = m_item;
    m_item = item;
    raiseItemChange(oldItem);
}

void UIItem::raiseItemChange(const ItemPtr& oldItem)
{
    g_ui.notifyUiChanged();
    // Each handler gets its own copy of the new item: the first may set another.
    const ItemPtr newItem = m_item;
    callLuaField<void>("onItemChanged", oldItem, newItem);
    callLuaField<void>("onItemChange", oldItem, newItem);
}

void UIItem::setItemCount(int count)
{
    // Without an item the count is dropped, not remembered for a later one. A change of count
    // raises no item event.
    if (!m_item)
        return;
    m_item->setCount(count);
    g_ui.notifyUiChanged();
}

void UIItem::setAppearanceId(int id)
{
    if (m_appearanceItem) {
        if (id != 0)
            m_appearanceItem->setId(uint32_t(id));
        else
            m_appearanceItem = nullptr;
    } else if (id != 0) {
        m_appearanceItem = Item::create(id);
    }
    g_ui.notifyUiChanged();
}

void UIItem::setItemVisible(bool visible)
{
    m_itemVisible = visible;
    g_ui.notifyUiChanged();
}

void UIItem::setItemCountVisible(bool visible)
{
    m_itemCountVisible = visible;
    g_ui.notifyUiChanged();
}

void UIItem::setForceItemCountVisible(bool force)
{
    m_forceItemCountVisible = force;
    g_ui.notifyUiChanged();
}

void UIItem::setShowId(bool showId)
{
    m_showId = showId;
    g_ui.notifyUiChanged();
}

int UIItem::getItemId() const
{
    // 0 means no item, matching the id that makes setItemId drop it.
    return m_item ? int(m_item->getId()) : 0;
}

int UIItem::getItemCount() const
{
    return m_item ? m_item->getCount() : 0;
}

int UIItem::getItemSubType() const
{
    return m_item ? m_item->getSubType() : 0;
}

int UIItem::getAppearanceId() const
{
    return m_appearanceItem ? int(m_appearanceItem->getId()) : 0;
}

void UIItem::onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    static const GameStyleKey itemIdKey("item-id");
    static const GameStyleKey appearanceKey("appearance-item");
    static const GameStyleKey countKey("item-count");
    static const GameStyleKey visibleKey("item-visible");
    static const GameStyleKey countVisibleKey("item-count-visible");
    static const GameStyleKey virtualKey("virtual");
    static const GameStyleKey showIdKey("show-id");
    // Each node acts at once through its setter, so a count takes effect only if an item is
    // already held when its node is reached. An item id given here raises the change events too.
    forEachStyleChild(*styleNode, [this](const QvMLNodePtr& node) {
        const std::string_view tag = node->tag();
        if (itemIdKey.matches(tag))
            setItemId(node->value<int>());
        else if (appearanceKey.matches(tag))
            setAppearanceId(node->value<int>());
        else if (countKey.matches(tag))
            setItemCount(node->value<int>());
        else if (visibleKey.matches(tag))
            setItemVisible(node->value<bool>());
        else if (countVisibleKey.matches(tag))
            setItemCountVisible(node->value<bool>());
        else if (virtualKey.matches(tag))
            setVirtual(node->value<bool>());
        else if (showIdKey.matches(tag))
            setShowId(node->value<bool>());
    });
}
