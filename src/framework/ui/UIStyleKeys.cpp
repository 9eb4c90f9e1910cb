/*
 * Maps the text of a style tag to its StyleKey, accepting either the plain name or, for most keys,
 * an eight-digit hexadecimal alias hashed from that name. One hash table, filled on first use from
 * the list of names and read-only afterwards, serves the lookups. A lookup for a node also leaves
 * its result on the node as a memo. Anchor tags carry an edge name after a dot, so they are no
 * entries of the table and are split by prefix instead.
 */
#include "framework/ui/UIStyleKeys.h"

#include <fmt/format.h>
#include <iterator>

namespace {

struct KeyName
{
    std::string_view name;
    StyleKey key;
    // When false, just the plain name is registered, and the hashed form of the name finds
    // nothing.
    bool aliased = true;
};

constexpr KeyName kKeys[] = {
    {"id", StyleKey::Id},
    {"color", StyleKey::Color},
    {"x", StyleKey::X},
    {"y", StyleKey::Y},
    {"pos", StyleKey::Pos},
    {"width", StyleKey::Width},
    {"height", StyleKey::Height},
    {"rect", StyleKey::Rect},
    {"background", StyleKey::Background},
    {"background-color", StyleKey::BackgroundColor},
    {"background-offset-x", StyleKey::BackgroundOffsetX},
    {"background-offset-y", StyleKey::BackgroundOffsetY},
    {"background-offset", StyleKey::BackgroundOffset},
    {"background-width", StyleKey::BackgroundWidth},
    {"background-height", StyleKey::BackgroundHeight},
    {"background-size", StyleKey::BackgroundSize},
    {"background-rect", StyleKey::BackgroundRect},
    {"icon", StyleKey::Icon},
    {"icon-source", StyleKey::IconSource},
    {"icon-color", StyleKey::IconColor},
    {"icon-offset-x", StyleKey::IconOffsetX},
    {"icon-offset-y", StyleKey::IconOffsetY},
    {"icon-offset", StyleKey::IconOffset},
    {"icon-width", StyleKey::IconWidth},
    {"icon-height", StyleKey::IconHeight},
    {"icon-size", StyleKey::IconSize},
    {"icon-rect", StyleKey::IconRect},
    {"icon-clip", StyleKey::IconClip},
    {"icon-align", StyleKey::IconAlign},
    {"opacity", StyleKey::Opacity},
    {"rotation", StyleKey::Rotation},
    {"enabled", StyleKey::Enabled},
    {"visible", StyleKey::Visible},
    {"checked", StyleKey::Checked},
    {"draggable", StyleKey::Draggable},
    {"on", StyleKey::On},
    {"focusable", StyleKey::Focusable},
    {"auto-focus", StyleKey::AutoFocus},
    {"phantom", StyleKey::Phantom},
    {"size", StyleKey::Size},
    {"fixed-size", StyleKey::FixedSize},
    {"clipping", StyleKey::Clipping},
    {"border", StyleKey::Border},
    {"border-width", StyleKey::BorderWidth},
    {"border-width-top", StyleKey::BorderWidthTop},
    {"border-width-right", StyleKey::BorderWidthRight},
    {"border-width-bottom", StyleKey::BorderWidthBottom},
    {"border-width-left", StyleKey::BorderWidthLeft},
    {"border-color", StyleKey::BorderColor},
    {"border-color-top", StyleKey::BorderColorTop},
    {"border-color-right", StyleKey::BorderColorRight},
    {"border-color-bottom", StyleKey::BorderColorBottom},
    {"border-color-left", StyleKey::BorderColorLeft},
    {"margin-top", StyleKey::MarginTop},
    {"margin-right", StyleKey::MarginRight},
    {"margin-bottom", StyleKey::MarginBottom},
    {"margin-left", StyleKey::MarginLeft},
    {"margin", StyleKey::Margin},
    {"padding-top", StyleKey::PaddingTop},
    {"padding-right", StyleKey::PaddingRight},
    {"padding-bottom", StyleKey::PaddingBottom},
    {"padding-left", StyleKey::PaddingLeft},
    {"padding", StyleKey::Padding},
    {"layout", StyleKey::Layout, false},
    {"tooltip", StyleKey::Tooltip, false},
    {"tooltip-text-align", StyleKey::TooltipTextAlign, false},
    {"tooltip-text-offset", StyleKey::TooltipTextOffset, false},
    {"image-source", StyleKey::ImageSource},
    {"image-offset-x", StyleKey::ImageOffsetX},
    {"image-offset-y", StyleKey::ImageOffsetY},
    {"image-offset", StyleKey::ImageOffset},
    {"image-width", StyleKey::ImageWidth},
    {"image-height", StyleKey::ImageHeight},
    {"image-size", StyleKey::ImageSize},
    {"image-rect", StyleKey::ImageRect},
    {"image-clip", StyleKey::ImageClip},
    {"image-fixed-ratio", StyleKey::ImageFixedRatio},
    {"image-repeated", StyleKey::ImageRepeated},
    {"image-smooth", StyleKey::ImageSmooth},
    {"image-color", StyleKey::ImageColor},
    {"image-border-top", StyleKey::ImageBorderTop},
    {"image-border-right", StyleKey::ImageBorderRight},
    {"image-border-bottom", StyleKey::ImageBorderBottom},
    {"image-border-left", StyleKey::ImageBorderLeft},
    {"image-border", StyleKey::ImageBorder},
    {"image-auto-resize", StyleKey::ImageAutoResize},
    {"text", StyleKey::Text},
    {"text-align", StyleKey::TextAlign},
    {"text-offset", StyleKey::TextOffset},
    {"text-wrap", StyleKey::TextWrap},
    {"text-auto-resize", StyleKey::TextAutoResize},
    {"text-horizontal-auto-resize", StyleKey::TextHorizontalAutoResize},
    {"text-vertical-auto-resize", StyleKey::TextVerticalAutoResize},
    {"text-only-upper-case", StyleKey::TextOnlyUpperCase},
    {"font", StyleKey::Font},
    {"text-markup", StyleKey::TextMarkup},
};

constexpr std::string_view kAnchorPrefix = "anchors";

// 32-bit FNV-1a: each byte is xored in before the multiplication, which wraps modulo 2^32. The
// cast to unsigned char keeps the result the same whether or not plain char is signed. "a" gives
// 0xe40c292c.
constexpr uint32_t fnv1a(std::string_view text)
{
    uint32_t hash = 0x811c9dc5u;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash;
}

/// Every key and alias tag in an open-addressing table: styles are read key by key for every widget
/// made, so a lookup is one hash of the tag and, mostly, one comparison.
struct KeyTable
{
    // The 96 names and 92 aliases fill 188 slots. Some slots must stay empty, since an empty one
    // is what ends a probe, and the masks used for wrapping need a power of two.
    static constexpr size_t kSlots = 512; ///< a power of two, over twice the keys and aliases

    struct Slot
    {
        std::string_view tag;
        StyleKey key = StyleKey::None;
    };

    Slot slots[kSlots];
    // Owns the alias text that the slots merely view, so an element must not change once added,
    // and a copied table would still point into the strings of the first.
    std::string aliases[std::size(kKeys)];
    std::string anchorAliasPrefix;

    KeyTable()
    {
        for (size_t i = 0; i < std::size(kKeys); ++i) {
            add(kKeys[i].name, kKeys[i].key);
            if (kKeys[i].aliased) {
                // Stored before it is added, because the slot keeps a view of this string and not
                // of a temporary.
                aliases[i] = styleAliasOf(kKeys[i].name);
                add(aliases[i], kKeys[i].key);
            }
        }
        anchorAliasPrefix = styleAliasOf(kAnchorPrefix) + ".";
    }

    /// A few bytes and the length tell the keys apart well enough; the probe compares whole tags.
    static size_t slotOf(std::string_view tag)
    {
        if (tag.empty())
            return 0;
        const size_t n = tag.size();
        // Packs length, first, middle and last byte into one word; "id" gives 0x64646902, and
        // xoring in its second-to-last byte, 'i', makes 0x6464696b.
        const uint32_t mixed = uint32_t(n) | uint32_t(uint8_t(tag[0])) << 8 | uint32_t(uint8_t(tag[n / 2])) << 16 |
                               uint32_t(uint8_t(tag[n - 1])) << 24;
        // For a one-byte tag n - 2 wraps to a huge value, fails the test and falls back to index
        // 0. The multiplication spreads the bytes, and bits 16 to 24 of the product become the
        // slot.
        return ((mixed ^ uint8_t(tag[n - 2 < n ? n - 2 : 0])) * 2654435761u >> 16) & (kSlots - 1);
    }

    // Linear probing, wrapping from slot 511 to 0. Duplicates are not checked: of two equal tags
    // the one added first is found. The text behind the tag must outlive the table.
    void add(std::string_view tag, StyleKey key)
    {
        size_t i = slotOf(tag);
        while (slots[i].key != StyleKey::None)
            i = (i + 1) & (kSlots - 1);
        slots[i] = {tag, key};
    }

    StyleKey find(std::string_view tag) const
    {
        for (size_t i = slotOf(tag);; i = (i + 1) & (kSlots - 1)) {
            // Nothing is ever removed, so a tag that was added has no gap between its home slot
            // and its place, and the first empty slot proves it absent.
            if (slots[i].key == StyleKey::None)
                return StyleKey::None;
            if (slots[i].tag == tag)
                return slots[i].key;
        }
    }
};

const KeyTable& keyTable()
{
    // Built in place on the first call, which C++ makes thread-safe, so a lookup also works while
    // other static objects are still being initialised.
    static const KeyTable table;
    return table;
}

} // namespace

std::string styleAliasOf(std::string_view key)
{
    // Zero-padded lower-case digits; the table compares tags exactly, so an alias in upper case is
    // not recognised.
    return fmt::format("{:08x}", fnv1a(key));
}

StyleKey findStyleKey(std::string_view tag)
{
    return keyTable().find(tag);
}

StyleKey lookUpStyleKey(const QvMLNode& node)
{
    // The bound holds for the whole enum as long as TextMarkup is its largest value.
    static_assert(sizeof(StyleKey) == 1 && size_t(StyleKey::TextMarkup) < 255, "a key and one fit a memo byte");
    const StyleKey key = findStyleKey(node.tag());
    // Stored as key plus one, so the memo is never 0, and whoever reads it must subtract one. An
    // unknown tag is memoised too, as None plus one.
    node.setTagMemo(uint8_t(uint8_t(key) + 1));
    return key;
}

// "anchors.top" yields "top", and so does the alias of "anchors" followed by ".top"; the edge
// itself is not hashed. The edge name is a view into the tag and lives no longer than its text. It
// is empty for "anchors." and left untouched when the result is false.
bool splitAnchorKey(std::string_view tag, std::string_view& edgeName)
{
    constexpr std::string_view kPlainPrefix = "anchors.";
    if (tag.starts_with(kPlainPrefix)) {
        edgeName = tag.substr(kPlainPrefix.size());
        return true;
    }
    const std::string& aliasPrefix = keyTable().anchorAliasPrefix;
    if (tag.starts_with(aliasPrefix)) {
        edgeName = tag.substr(aliasPrefix.size());
        return true;
    }
    return false;
}
