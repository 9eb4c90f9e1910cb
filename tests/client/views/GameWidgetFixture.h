#pragma once

#include "client/app/GraphicsWorldPainter.h"
#include "client/draw/MinimapDrawing.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/map/Minimap.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"
#include "client/world/WorldSeams.h"

#include "framework/markup/QvMLDocument.h"
#include "framework/ui/UIDrawFixture.h"
#include "support/LoadedThings.h"

/// Thing types of the widget tests, by id.
namespace widgetids {
enum : uint16_t
{
    RedStone = 100,   ///< a full red square with a blue bottom-right quarter
    GreenCoins = 101, ///< stackable, a full green square
    Spark = 1,        ///< effect: a yellow 8 x 8 square in the cell's top-left corner
    Bolt = 1,         ///< missile: a cyan 8 x 8 square in the cell's top-left corner
    Person = 1,       ///< creature look type: a magenta square facing North, East and South, green facing West
};
} // namespace widgetids

inline constexpr Pixel kCyan = {0, 255, 255, 255};
inline constexpr Pixel kMagenta = {255, 0, 255, 255};
inline constexpr Pixel kTransparentBlack = {0, 0, 0, 255};

/// The UI on an 800 x 600 offscreen surface (`UIDrawTest`), the widget tests' thing types and sprites,
/// and the client's world painter attached.
class GameWidgetTest : public UIDrawTest
{
protected:
    void SetUp() override
    {
        UIDrawTest::SetUp();
        g_things.init();
        DatWriter dat;
        dat.item().group({.sprites = {1}});
        dat.item().flag(ThingAttrStackable).group({.sprites = {2}});
        // Only animated effects draw; a missile faces its direction, a pattern each.
        dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}, .sprites = {3, 3}});
        dat.missile().group({.patternX = 3, .patternY = 3, .sprites = {4, 4, 4, 4, 4, 4, 4, 4, 4}});
        dat.creature().group({.patternX = 4, .sprites = {5, 5, 5, 2}});
        SprWriter sprites;
        sprites.picture(spritePicture({{0, 0, 31, 31, {255, 0, 0}}, {16, 16, 31, 31, {0, 0, 255}}}));
        sprites.picture(spritePicture({{0, 0, 31, 31, {0, 255, 0}}}));
        sprites.picture(spritePicture({{0, 0, 7, 7, {255, 255, 0}}}));
        sprites.picture(spritePicture({{0, 0, 7, 7, {0, 255, 255}}}));
        sprites.picture(spritePicture({{0, 0, 31, 31, {255, 0, 255}}}));
        ASSERT_TRUE(loadThings(dat, sprites));
        world::setPainter(&m_painter);
    }

    void TearDown() override
    {
        world::setPainter(nullptr);
        // Textures go while the device still exists.
        minimapdraw::clearPictures();
        g_minimap.clean();
        g_things.terminate();
        g_sprites.unload();
        UIDrawTest::TearDown();
    }

    /// Whether the pixel is within one step of the colour.
    bool shows(int x, int y, Pixel color) { return near(pixel(x, y), color); }

    /// The first node of a style text.
    static QvMLNodePtr styleNode(const std::string& qvml)
    {
        return QvMLDocument::parseText(qvml, "/test.qvui")->children().front();
    }

    /// The lines logged since the test began that contain the text.
    int countLogged(const std::string& text) const
    {
        int count = 0;
        for (const std::string& line : logSince())
            count += line.find(text) != std::string::npos;
        return count;
    }

private:
    GraphicsWorldPainter m_painter;
};
