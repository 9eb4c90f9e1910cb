#pragma once

#include "framework/ui/UIStyleKeys.h"

#include <string>
#include <string_view>

/// A style key of a game widget: matched by its name, or by its fixed alias tag as every widget key is.
class GameStyleKey
{
public:
    explicit GameStyleKey(std::string_view name) : m_name(name), m_alias(styleAliasOf(name)) {}

    bool matches(std::string_view tag) const { return tag == m_name || tag == m_alias; }

private:
    std::string m_name;
    std::string m_alias;
};
