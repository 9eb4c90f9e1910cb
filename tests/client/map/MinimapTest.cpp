/*
 * Checks the minimap through the globals g_minimap and g_map: how squares are kept in blocks,
 * filled from map tiles or pictures, and converted to screen points and back. Reading with getTile
 * leaves a missing block missing, while getBlock creates it. Tile data arrives through updateTile,
 * called directly or by the map once setMinimap has joined the two. Two tests clear a block's
 * mustUpdate by hand, so that a later true can come only from the step being checked.
 */
#include "MapAreaFixture.h"

#include "support/PngWriter.h"

namespace {

class MinimapTest : public MapAreaTest
{};

TEST_F(MinimapTest, MissingTilesAnswerTheEmptyTileWithoutMakingBlocks)
{
    // The fields are flags, colour and speed; the speed is stored divided by ten, so 10 stands for
    // 100.
    const MinimapTile empty{0, 255, 10};
    // Floor 16 is one past the last floor, 15, and gets the same answer as a valid floor whose
    // block does not exist.
    EXPECT_EQ(g_minimap.getTile(Position(10, 10, 16)), empty);
    EXPECT_EQ(g_minimap.getTile(Position(10, 10, 7)), empty);
    EXPECT_FALSE(g_minimap.hasBlock(Position(10, 10, 7)));
    const auto [block, copy] = g_minimap.getTileCopy(Position(10, 10, 16));
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(copy, empty);

    // A block covers 64 by 64 squares of one floor: x 70 falls in 64 to 127 and y 130 in 128 to
    // 191, so x 128 and floor 6 belong to other blocks.
    g_minimap.getBlock(Position(70, 130, 7));
    EXPECT_TRUE(g_minimap.hasBlock(Position(64, 128, 7)));
    EXPECT_TRUE(g_minimap.hasBlock(Position(127, 191, 7)));
    EXPECT_FALSE(g_minimap.hasBlock(Position(128, 128, 7)));
    EXPECT_FALSE(g_minimap.hasBlock(Position(70, 130, 6)));
    EXPECT_NE(g_minimap.getTileCopy(Position(70, 130, 7)).first, nullptr);

    g_minimap.clean();
    EXPECT_FALSE(g_minimap.hasBlock(Position(70, 130, 7)));
}

TEST_F(MinimapTest, MapTilesAreStoredWithTheirFlagsColourAndSpeed)
{
    const struct
    {
        std::vector<uint16_t> items;
        uint16_t groundId;
        // In the flags, 0x01 means seen, 0x02 not pathable and 0x04 not walkable, so a seen square
        // that cannot be walked on holds 0x05.
        MinimapTile expected;
    } cases[] = {
        {{}, ids::Ground, {0x01, 12, 15}},
        {{moreIds::NotWalkable}, ids::Ground, {0x05, 12, 15}},
        {{moreIds::NotPathable}, ids::Ground, {0x03, 12, 15}},
        {{}, moreIds::SlowGround, {0x01, 255, 255}},
        {{ids::Common}, 0, {0x05, 255, 10}}, // no ground: not walkable, speed 100
    };
    // Each case gets its own column, x 200 to 204, so no tile keeps items of an earlier case. All
    // five lie in one block, which is why a single wasSeen check at the end is enough.
    int x = 200;
    for (const auto& c : cases) {
        const Position pos(x++, 300, 7);
        if (c.groundId != 0)
            g_map.addThing(item(c.groundId), pos);
        for (uint16_t id : c.items)
            g_map.addThing(item(id), pos);
        g_minimap.updateTile(pos, g_map.getTile(pos));
        EXPECT_EQ(g_minimap.getTile(pos), c.expected) << pos.x;
    }
    EXPECT_TRUE(g_minimap.getBlock(Position(200, 300, 7)).wasSeen);
}

TEST_F(MinimapTest, OnlyAColourChangeAsksForANewPicture)
{
    const Position pos(10, 10, 7);
    const TilePtr tile = ground(pos);
    g_minimap.updateTile(pos, tile);
    // Held by reference, so the flag cleared here is the same one that updateTile raises further
    // down.
    MinimapBlock& block = g_minimap.getBlock(pos);
    block.mustUpdate = false;

    // This item adds the 0x04 bit but leaves the colour alone: the stored flags follow, yet no
    // redraw is requested.
    g_map.addThing(item(moreIds::NotWalkable), pos);
    g_minimap.updateTile(pos, tile);
    EXPECT_EQ(g_minimap.getTile(pos).flags, 0x05);
    EXPECT_FALSE(block.mustUpdate);

    g_map.addThing(item(ids::Border), pos);
    g_minimap.updateTile(pos, tile);
    EXPECT_EQ(g_minimap.getTile(pos).color, 30);
    EXPECT_TRUE(block.mustUpdate);

    // A null tile is accepted and leaves the square with the default tile.
    g_minimap.updateTile(Position(11, 10, 7), nullptr);
    EXPECT_EQ(g_minimap.getTile(Position(11, 10, 7)), MinimapTile{});
}

TEST_F(MinimapTest, TheMapTellsTheMinimapThroughItsSink)
{
    auto player = std::make_shared<TestLocalPlayer>(1);
    m_hooks.player = player;
    m_hooks.reference = Position(50, 50, 7);
    g_map.addThing(player, Position(50, 50, 7));
    // Joined only after the player is on the map; from here on, adding a thing reaches the minimap
    // without a call to updateTile.
    g_map.setMinimap(&g_minimap);
    ground(Position(51, 50, 7), {moreIds::NotPathable});
    EXPECT_EQ(g_minimap.getTile(Position(51, 50, 7)).flags, 0x03);
    // A square without a tile is as pathable as the minimap says.
    setMinimapTile(Position(60, 60, 7), {MinimapFlagSeen | MinimapFlagNotPathable, 12, 15});
    EXPECT_FALSE(g_map.isPatchable(Position(60, 60, 7)));
    EXPECT_TRUE(g_map.isPatchable(Position(61, 60, 7)));
    m_hooks.player = nullptr;
}

TEST_F(MinimapTest, MapRectangleAndTheConversionsBetweenPointsAndSquares)
{
    const Position center(1000, 1000, 7);
    const Rect m = g_minimap.calcMapRect(Rect(0, 0, 100, 100), center, 3.0f);
    // 100 pixels at 3 pixels per square make 33.3 squares: the width comes out as 33 and the
    // height as 34, while both edges start 16 squares before the centre.
    EXPECT_EQ(m.width(), 33);
    EXPECT_EQ(m.height(), 34);
    EXPECT_EQ(m.left(), 1000 - 16);
    EXPECT_EQ(m.top(), 1000 - 16);

    // A default Rect is not valid. The conversions then answer with a default Position or the
    // point (-1, -1), which is also the answer for a square on another floor than the centre's.
    const Rect invalid;
    EXPECT_EQ(g_minimap.getTilePosition(Point(5, 5), invalid, center, 2.0f), Position());
    EXPECT_EQ(g_minimap.getTilePoint(center, invalid, center, 2.0f), Point(-1, -1));
    EXPECT_EQ(g_minimap.getTilePoint(Position(1000, 1000, 6), Rect(0, 0, 100, 100), center, 2.0f), Point(-1, -1));
    EXPECT_FALSE(g_minimap.getTileRect(Position(1000, 1000, 6), Rect(0, 0, 100, 100), center, 2.0f).isValid());

    for (float scale : {1.0f, 2.0f, 4.0f, 8.0f}) {
        // The offset and the odd sizes bring the screen's origin and the rounding of its half into
        // the round trip from square to point and back.
        const Rect screen(30, 40, 257, 193);
        for (const Position& pos : {center, center.translated(-3, 5), center.translated(7, -2)}) {
            const Point point = g_minimap.getTilePoint(pos, screen, center, scale);
            EXPECT_EQ(g_minimap.getTilePosition(point, screen, center, scale), pos) << scale;
            const Rect rect = g_minimap.getTileRect(pos, screen, center, scale);
            // The rectangle spans 32 pixels times the scale, not one square of the minimap: at
            // scale 2 it is 64 wide, while a square takes 2 pixels.
            EXPECT_EQ(rect.width(), int(32 * scale)) << scale;
        }
    }
    // The centre square sits in the middle of the screen.
    const Point middle = g_minimap.getTilePoint(center, Rect(0, 0, 200, 200), center, 4.0f);
    // The tolerance of 4 pixels is one square at this scale.
    EXPECT_NEAR(middle.x, 100, 4);
    EXPECT_NEAR(middle.y, 100, 4);
}

// Builds an RGBA picture from pixels written as 0xRRGGBBAA, row after row; 0xff0000ff is opaque
// red. The vector must hold at least width * height entries, since the index is not checked.
std::string rgbaPng(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<PngWriter::Bytes> rows;
    for (int y = 0; y < height; ++y) {
        PngWriter::Bytes row;
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixels[size_t(y * width + x)];
            row.insert(row.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
        rows.push_back(row);
    }
    PngWriter png;
    // 8 bits per channel and PNG colour type 6, which is RGBA, match the four bytes written per
    // pixel.
    png.ihdr(uint32_t(width), uint32_t(height), 8, 6).idat(rows).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}

TEST_F(MinimapTest, ImagesPaintOnlySquaresNeverSeen)
{
    // RGBA: skip colour, transparent, red over a seen square, white, grey.
    put("paint.png", rgbaPng(5, 1, {0x3300ccff, 0xffffff00, 0xff0000ff, 0xffffffff, 0x666666ff}));
    const Position topLeft(100, 200, 7);
    setMinimapTile(topLeft.translated(2, 0), {MinimapFlagSeen, 12, 15});
    // Unseen but coloured, so that the skip colour can be told from painting: the 99 has to
    // survive.
    setMinimapTile(topLeft.translated(0, 0), {0, 99, 10});
    g_minimap.getBlock(topLeft).mustUpdate = false;

    ASSERT_TRUE(g_minimap.loadImage("/paint.png", topLeft, 1.0f));
    EXPECT_EQ(g_minimap.getTile(topLeft).color, 99);
    EXPECT_EQ(g_minimap.getTile(topLeft.translated(1, 0)), MinimapTile{});
    EXPECT_EQ(g_minimap.getTile(topLeft.translated(2, 0)).color, 12);
    EXPECT_EQ(g_minimap.getTile(topLeft.translated(3, 0)), (MinimapTile{0, 215, 10}));
    // Each channel becomes a step from 0 to 5, and the colour is red * 36 + green * 6 + blue. Grey
    // 0x66 is 102, and 102 / 51 = 2, giving 86; white gives 5 in each channel, 215.
    EXPECT_EQ(g_minimap.getTile(topLeft.translated(4, 0)).color, 2 * 36 + 2 * 6 + 2);
    EXPECT_TRUE(g_minimap.getBlock(topLeft).mustUpdate);

    // Scaled channels: white at half strength is 127 in each channel.
    const Position below(100, 300, 7);
    // The factor scales the channels and not the picture's size, so white is still the fourth
    // square; 127 / 51 rounds down to 2.
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", below, 0.5f));
    EXPECT_EQ(g_minimap.getTile(below.translated(3, 0)).color, 2 * 36 + 2 * 6 + 2);
    // A factor of 0.01 or less counts as 1.
    ASSERT_TRUE(g_minimap.loadImage("/paint.png", below.translated(0, 1), 0.0f));
    EXPECT_EQ(g_minimap.getTile(below.translated(3, 1)).color, 215);
}

TEST_F(MinimapTest, ImagesAreRefusedAboveTheLastFloorOrWhenUnreadable)
{
    put("paint.png", rgbaPng(1, 1, {0xffffffff}));
    EXPECT_FALSE(g_minimap.loadImage("/paint.png", Position(10, 10, 16), 1.0f));
    // The refused floor must not be clamped to 15 and leave a block there.
    EXPECT_FALSE(g_minimap.hasBlock(Position(10, 10, 15)));
    put("broken.png", "not a picture");
    EXPECT_FALSE(g_minimap.loadImage("/broken.png", Position(10, 10, 7), 1.0f));
    EXPECT_FALSE(g_minimap.loadImage("/missing.png", Position(10, 10, 7), 1.0f));
    // Shows that at least one of the failed loads wrote an error, not which one.
    EXPECT_FALSE(logged(Fw::LogError).empty());
}

} // namespace
