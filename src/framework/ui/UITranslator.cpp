#include "framework/ui/UITranslator.h"

#include "framework/ui/UIStyleKeys.h"
#include "framework/util/string.h"

#include <array>
#include <string_view>

namespace {

template <typename T> struct Word
{
    std::string_view word;
    T value;
};

/// The text as the translators compare it.
std::string normalized(std::string text)
{
    stdext::tolower(text);
    stdext::trim(text);
    return text;
}

template <typename T, size_t N> T lookUp(const std::string& text, const Word<T> (&words)[N], T otherwise)
{
    for (const auto& [word, value] : words)
        if (text == word)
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

Fw::AlignmentFlag translateAlignment(std::string text)
{
    return lookUp(normalized(std::move(text)), kAlignments, Fw::AlignNone);
}

Fw::AnchorEdge translateAnchorEdge(std::string text)
{
    static const auto aliases = [] {
        std::array<std::string, std::size(kAnchorEdges)> tags;
        for (size_t i = 0; i < tags.size(); ++i)
            tags[i] = styleAliasOf(kAnchorEdges[i].word);
        return tags;
    }();
    text = normalized(std::move(text));
    for (size_t i = 0; i < aliases.size(); ++i)
        if (text == kAnchorEdges[i].word || text == aliases[i])
            return kAnchorEdges[i].value;
    return Fw::AnchorNone;
}

Fw::AutoFocusPolicy translateAutoFocusPolicy(std::string text)
{
    return lookUp(normalized(std::move(text)), kAutoFocusPolicies, Fw::AutoFocusNone);
}

Fw::WidgetState translateState(std::string text)
{
    return lookUp(normalized(std::move(text)), kStates, Fw::InvalidState);
}
