#pragma once

#include "client/draw/OutfitComposites.h"

#include "framework/graphics/GlFixture.h"
#include "support/LoadedThings.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace drawtest {

using Rgb = SprWriter::Rgb;

inline OffscreenGl::Pixel opaque(const Rgb& rgb)
{
    return {rgb[0], rgb[1], rgb[2], 255};
}

/// Thing types and sprites loaded from files the test writes, on a started graphics device.
class DrawFixture : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_things.init();
    }

    void TearDown() override
    {
        // The types' textures go while the device still exists.
        g_things.terminate();
        g_sprites.unload();
        g_outfitComposites.clear();
        GlFixture::TearDown();
    }

    void load(const DatWriter& dat, const SprWriter& spr) { ASSERT_TRUE(loadThings(dat, spr)); }

    static const ThingType& item(uint16_t id) { return *g_things.getThingType(id, ThingCategoryItem); }
    static const ThingType& creature(uint16_t id) { return *g_things.getThingType(id, ThingCategoryCreature); }
    static const ThingType& effect(uint16_t id) { return *g_things.getThingType(id, ThingCategoryEffect); }

    size_t logMark() const { return logSince().size(); }
    /// How many lines logged since `mark` contain the text.
    int countLogged(const std::string& text, size_t mark = 0) const
    {
        const auto lines = logSince();
        int count = 0;
        for (size_t i = mark; i < lines.size(); ++i)
            count += lines[i].find(text) != std::string::npos;
        return count;
    }
};

} // namespace drawtest
