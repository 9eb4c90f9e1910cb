/*
 * Tests the search for one extension name in a space-separated list. A plain substring search
 * would not do, since one name can be part of another; a null list or an empty name finds nothing.
 */
#include "framework/window/GlContext.h"

#include <gtest/gtest.h>

namespace {

TEST(GlContextTest, AnExtensionCountsOnlyAsAWholeWordOfTheList)
{
    const struct
    {
        const char* list;
        const char* name;
        bool found;
    } cases[] = {
        {"GLX_ARB_multisample GLX_EXT_swap_control GLX_SGI_make_current_read", "GLX_EXT_swap_control", true},
        {"GLX_EXT_swap_control", "GLX_EXT_swap_control", true},
        {"GLX_ARB_multisample GLX_EXT_swap_control ", "GLX_EXT_swap_control", true},
        // Longer names that begin or end with it.
        {"GLX_EXT_swap_control_tear GLX_MESA_swap_control", "GLX_EXT_swap_control", false},
        {"XGLX_EXT_swap_control", "GLX_EXT_swap_control", false},
        {"", "GLX_EXT_swap_control", false},
        {nullptr, "GLX_EXT_swap_control", false},
        {"GLX_EXT_swap_control", "", false},
    };
    // A null pointer must not be streamed as text, so the message spells it out.
    for (const auto& c : cases)
        EXPECT_EQ(hasGlExtension(c.list, c.name), c.found) << (c.list ? c.list : "(null)") << " / " << c.name;
}

} // namespace
