/*
 * Checks that demangled type names read as in source code, both for types given as template
 * arguments and for plain strings, null included.
 */
#include "framework/util/demangle.h"

#include <gtest/gtest.h>
#include <map>
#include <string>

namespace velmora_test_ns {
// Declared outside the anonymous namespace below, whose own prefix would otherwise become part of
// the expected name.
class Widget
{};
} // namespace velmora_test_ns

namespace {

TEST(DemangleTest, GivesReadableTypeNames)
{
    EXPECT_STREQ(stdext::demangle_type<int>(), "int");
    EXPECT_STREQ(stdext::demangle_type<velmora_test_ns::Widget>(), "velmora_test_ns::Widget");
    using IntMap = std::map<int, int>;
    EXPECT_STREQ(stdext::demangle_type<IntMap>(),
                 "std::map<int, int, std::less<int>, std::allocator<std::pair<int const, int> > >");
}

TEST(DemangleTest, UndecoratedNamesComeBackUnchangedAndNullIsEmpty)
{
    EXPECT_STREQ(stdext::demangle_name("Widget"), "Widget");
    EXPECT_STREQ(stdext::demangle_name(nullptr), "");
}

} // namespace
