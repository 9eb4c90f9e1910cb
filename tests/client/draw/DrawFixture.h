#pragma once

#include "client/draw/OutfitComposites.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/graphics/GlFixture.h"
#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"
#include "support/SprWriter.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

namespace drawtest {

using Rgb = SprWriter::Rgb;

/// A box of one colour inside a 32 x 32 sprite, corners inclusive.
struct Box
{
    int x1, y1, x2, y2;
    Rgb color;
};

/// A 32 x 32 RGBA picture: transparent, with the boxes painted in order.
inline std::vector<uint8_t> picture(std::initializer_list<Box> boxes)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (const Box& box : boxes)
        for (int y = box.y1; y <= box.y2; ++y)
            for (int x = box.x1; x <= box.x2; ++x) {
                uint8_t* pixel = &rgba[size_t(y * 32 + x) * 4];
                pixel[0] = box.color[0];
                pixel[1] = box.color[1];
                pixel[2] = box.color[2];
                pixel[3] = 255;
            }
    return rgba;
}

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

    void load(const DatWriter& dat, const SprWriter& spr)
    {
        ASSERT_TRUE(g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"));
        ASSERT_TRUE(g_sprites.loadSpr(std::make_shared<FileStream>("Velmora.spr", spr.bytes()), "Velmora.spr"));
    }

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
