#pragma once

#include "client/world/Declarations.h"

#include "framework/ui/UIWidget.h"

#include <cstdint>
#include <string>
#include <vector>

/// Shows an item scaled into the padding rect and anchored at its bottom-right corner, with its
/// count, enchantment slots and timer written over it. An appearance item, when set, is drawn in its
/// place. Raises "onItemChanged" and then "onItemChange" (self, old item, new item) whenever the item
/// is set or its id changes.
class UIItem : public UIWidget
{
public:
    /// A text written over the item, with its colour.
    struct ItemText
    {
        std::string text;
        Color color;
        bool operator==(const ItemText&) const = default;
    };

    UIItem();

    void drawSelf(Fw::DrawPane drawPane) override;

    /// 0 drops the item; another id makes an item, or changes the id of the one held.
    void setItemId(int id);
    void clearItem() { setItemId(0); }
    void setItem(const ItemPtr& item);
    /// The count, or the fluid kind: one value of the item (scripts set it under either name).
    void setItemCount(int count);
    /// 0 drops the appearance item; another id makes it, or changes its id. Raises nothing.
    void setAppearanceId(int id);
    void setItemVisible(bool visible);
    void setItemCountVisible(bool visible);
    void setForceItemCountVisible(bool force);
    /// Stored only; the drawing ignores it.
    void setVirtual(bool isVirtual) { m_virtual = isVirtual; }
    void setShowId(bool showId);

    const ItemPtr& getItem() const { return m_item; }
    int getItemId() const;
    int getItemCount() const;
    int getItemSubType() const;
    int getAppearanceId() const;
    bool isItemVisible() const { return m_itemVisible; }
    bool isItemCountVisible() const { return m_itemCountVisible; }
    bool isForceItemCountVisible() const { return m_forceItemCountVisible; }
    bool isVirtual() const { return m_virtual; }
    bool isShowingId() const { return m_showId; }
    /// The appearance item when there is one, else the item.
    const ItemPtr& getDrawnItem() const { return m_appearanceItem ? m_appearanceItem : m_item; }

    /// A count as shown: the number below 10000, else thousands with a "k".
    static std::string countText(int count);
    /// What is written over an item, in drawing order: its count (forced, or of a stack above 1, or its
    /// secondary count), its enchantment slots and its timer at `nowSeconds` since 1970.
    static std::vector<ItemText> itemTexts(const Item& item, bool forceCount, int64_t nowSeconds);

protected:
    void onStyleApply(const std::string& styleName, const QvMLNodePtr& styleNode) override;

private:
    void raiseItemChange(const ItemPtr& oldItem);

    ItemPtr m_item;
    ItemPtr m_appearanceItem;
    bool m_virtual = false;
    bool m_itemVisible = true;
    bool m_itemCountVisible = true;
    bool m_forceItemCountVisible = false;
    bool m_showId = false;
};

using UIItemPtr = std::shared_ptr<UIItem>;
