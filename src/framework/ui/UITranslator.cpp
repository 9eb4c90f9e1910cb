/*
 * Turns words into framework enum values for alignments, anchor edges, autofocus policies and
 * widget states. Each translator trims the text, compares it without regard to ASCII case against
 * a constant table, and returns a none or invalid value when no word fits. Anchor edges also
 * accept a second spelling of each word, obtained from styleAliasOf(). Those aliases are the one
 * thing built at run time, on first use.
 */
#include "framework/ui/UITranslator.h"

#include "framework/ui/UIStyleKeys.h"

#include <array>
#include <string_view>

namespace {

template <typename T> struct Word
{
    std::string_view word;
    T value;
};

/// The text without the blanks that stdext::trim removes.
std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\n\v\f\r";
    const size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos)
        return {};
    // For " left " first is 1 and the last non-blank is 4, which gives 4 characters. The second
    // search can't fail, since the first one found a character.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

/// Whether the trimmed text is the word in any case. The words are ASCII, so folding ASCII letters
/// alone decides as stdext::tolower would.
bool sameWord(std::string_view text, std::string_view word)
{
    // Equal lengths also keep word[i] in range below.
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Only the text is folded, so the table words must be written in lower case or they never
        // match.
        if ((c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c) != word[i])
            return false;
    }
    return true;
}

// The table's size is deduced from the array, so a new row needs no other change.
template <typename T, size_t N> T lookUp(std::string_view text, const Word<T> (&words)[N], T otherwise)
{
    text = trimmed(text);
    for (const auto& [word, value] : words)
        if (sameWord(text, word))
            return value;
    return otherwise;
}

constexpr Word<Fw::AlignmentFlag> kAlignments[] = {
    {"topleft", Fw::AlignTopLeft},         {"topright", Fw::AlignTopRight},   {"bottomleft", Fw::AlignBottomLeft},
    {"bottomright", Fw::AlignBottomRight}, {"left", Fw::AlignLeftCenter},     {"right", Fw::AlignRightCenter},
    {"top", Fw::AlignTopCenter},           {"bottom", Fw::AlignBottomCenter}, {"center", Fw::AlignCenter},
};

constexpr Word<Fw::AnchorEdge> kAnchorEdges[] = {
    {"left", Fw::AnchorLeft},
    {"right", Fw::AnchorRight},
    {"top", Fw::AnchorTop},
    {"bottom", Fw::AnchorBottom},
    {"horizontalcenter", Fw::AnchorHorizontalCenter},
    {"verticalcenter", Fw::AnchorVerticalCenter},
};

constexpr Word<Fw::AutoFocusPolicy> kAutoFocusPolicies[] = {
    {"first", Fw::AutoFocusFirst},
    {"last", Fw::AutoFocusLast},
};

constexpr Word<Fw::WidgetState> kStates[] = {
    {"active", Fw::ActiveState},   {"focus", Fw::FocusState},         {"hover", Fw::HoverState},
    {"pressed", Fw::PressedState}, {"checked", Fw::CheckedState},     {"disabled", Fw::DisabledState},
    {"on", Fw::OnState},           {"first", Fw::FirstState},         {"middle", Fw::MiddleState},
    {"last", Fw::LastState},       {"alternate", Fw::AlternateState}, {"dragging", Fw::DraggingState},
    {"hidden", Fw::HiddenState},   {"mobile", Fw::MobileState},
};

} // namespace

Fw::AlignmentFlag translateAlignment(std::string_view text)
{
    return lookUp(text, kAlignments, Fw::AlignNone);
}

Fw::AnchorEdge translateAnchorEdge(std::string_view text)
{
    // Built once, at the first call. Entry i belongs to kAnchorEdges[i], and the loop below relies
    // on that shared index.
    static const auto aliases = [] {
        std::array<std::string, std::size(kAnchorEdges)> tags;
        for (size_t i = 0; i < tags.size(); ++i)
            tags[i] = styleAliasOf(kAnchorEdges[i].word);
        return tags;
    }();
    text = trimmed(text);
    for (size_t i = 0; i < aliases.size(); ++i)
        if (sameWord(text, kAnchorEdges[i].word) || sameWord(text, aliases[i]))
            return kAnchorEdges[i].value;
    return Fw::AnchorNone;
}

Fw::AutoFocusPolicy translateAutoFocusPolicy(std::string_view text)
{
    return lookUp(text, kAutoFocusPolicies, Fw::AutoFocusNone);
}

Fw::WidgetState translateState(std::string_view text)
{
    return lookUp(text, kStates, Fw::InvalidState);
}
