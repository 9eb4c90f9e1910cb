/*
 * Loads, checks and saves minimap files and makes a grid overlay from one, with input built by a
 * separate writer and results read back from the shared minimap or from the raw bytes of the saved
 * file. Blocks are 64 squares wide and high and are compared byte for byte. The minimap keeps its
 * blocks between loads, so the tests clean it wherever a block must be shown to come from the file
 * just read.
 */
#include "MapAreaFixture.h"

#include "support/QvmmWriter.h"

#include <filesystem>

namespace {

class MinimapFileTest : public MapAreaTest
{
protected:
    /// Tiles whose bytes differ from square to square, with every flag bit in use somewhere.
    static std::string patternTiles(uint8_t seed)
    {
        // Three bytes for each of the 4096 squares: flags, colour and speed. With seed 1 the first
        // square is 1, 1, 1 and the second 2, 8, 1, which is why the test below expects flags 2 at
        // (1, 0, 7). The last byte grows every 16 squares and wraps to 0 for the final 16.
        std::string tiles;
        for (int i = 0; i < 4096; ++i) {
            tiles.push_back(char(uint8_t(i + seed) & 0x0F));
            tiles.push_back(char(uint8_t(i * 7 + seed)));
            tiles.push_back(char(uint8_t(i / 16 + 1)));
        }
        return tiles;
    }
    static std::string blockBytes(const Position& corner)
    {
        // Reads the tiles as raw memory, which matches the file's layout only while a tile is
        // three bytes with no padding.
        const MinimapBlock& block = g_minimap.getBlock(corner);
        return std::string(reinterpret_cast<const char*>(block.tiles.data()), MinimapBlock::kByteSize);
    }
};

TEST_F(MinimapFileTest, SavedBlocksLoadBackExactly)
{
    // The second block is the last one on both axes, 64 * 1023 = 65472, on floor 15; the third is
    // on floor 0.
    put("in.qvmm", QvmmWriter()
                       .block(0, 0, 7, patternTiles(1))
                       .block(64 * 1023, 64 * 1023, 15, patternTiles(2))
                       .block(128, 64, 0, patternTiles(3))
                       .end()
                       .bytes());
    ASSERT_TRUE(g_minimap.loadQvmm("/in.qvmm"));
    EXPECT_EQ(blockBytes(Position(0, 0, 7)), patternTiles(1));
    EXPECT_EQ(blockBytes(Position(65472, 65472, 15)), patternTiles(2));
    EXPECT_TRUE(g_minimap.getBlock(Position(128, 64, 0)).wasSeen);
    EXPECT_EQ(g_minimap.getTile(Position(1, 0, 7)).flags, 2); // kept as stored, unknown bits too

    // A block never seen nor loaded (as an image makes them) is not saved.
    g_minimap.getBlock(Position(640, 640, 7));
    // This square falls in the block at (640, 640) as well, but on floor 8, so that block is saved
    // while the one on floor 7 is not.
    ground(Position(700, 700, 8));
    g_minimap.updateTile(Position(700, 700, 8), g_map.getTile(Position(700, 700, 8)));
    g_minimap.saveQvmm("out.qvmm");
    // The temporary file must be gone once the save is finished.
    EXPECT_FALSE(std::filesystem::exists(m_temp.path() / "out.qvmm.tmp"));

    // Without this the checks below would pass on the blocks still in memory.
    g_minimap.clean();
    ASSERT_TRUE(g_minimap.validateQvmm("/out.qvmm"));
    ASSERT_TRUE(g_minimap.loadQvmm("/out.qvmm"));
    EXPECT_EQ(blockBytes(Position(0, 0, 7)), patternTiles(1));
    EXPECT_EQ(blockBytes(Position(65472, 65472, 15)), patternTiles(2));
    EXPECT_EQ(blockBytes(Position(128, 64, 0)), patternTiles(3));
    EXPECT_EQ(g_minimap.getTile(Position(700, 700, 8)), (MinimapTile{1, 12, 15}));
    EXPECT_FALSE(g_minimap.hasBlock(Position(640, 640, 7)));

    // Saving again replaces the file.
    g_minimap.clean();
    // The minimap is empty now, so a block at (0, 0, 7) after loading could only be left over from
    // the earlier save.
    g_minimap.saveQvmm("out.qvmm");
    ASSERT_TRUE(g_minimap.loadQvmm("/out.qvmm"));
    EXPECT_FALSE(g_minimap.hasBlock(Position(0, 0, 7)));
}

TEST_F(MinimapFileTest, SavedFilesAreWhatTheFormatSays)
{
    // The square lies in the block whose corner is (64, 128), at column 6 and row 2. The helper
    // also marks the block as seen, which it needs in order to be saved.
    setMinimapTile(Position(70, 130, 9), {0x05, 86, 13});
    g_minimap.saveQvmm("one.qvmm");
    // Squares of the block that were not set are stored with flags 0, colour 255 and speed 10.
    std::string tiles = QvmmWriter::uniformTiles(0, 255, 10);
    // The index counts squares, so it is multiplied by the three bytes of each; 0x56 is 86 and
    // 0x0d is 13.
    const size_t index = MinimapBlock::tileIndex(Position(70, 130, 9)) * 3;
    tiles.replace(index, 3, std::string("\x05\x56\x0d", 3));
    EXPECT_EQ(readFile(m_temp.path() / "one.qvmm"), QvmmWriter().block(64, 128, 9, tiles).end().bytes());
}

TEST_F(MinimapFileTest, ReadersSeekToTheDataStart)
{
    // The padding lies between the header and the first record, so reading straight on would take
    // it for a block. A file with no blocks is still valid.
    put("empty.qvmm", QvmmWriter().padding(7).end().bytes());
    EXPECT_TRUE(g_minimap.validateQvmm("/empty.qvmm"));
    EXPECT_TRUE(g_minimap.loadQvmm("/empty.qvmm"));
    EXPECT_FALSE(g_minimap.hasBlock(Position(0, 0, 7)));
    put("one.qvmm", QvmmWriter().padding(3).block(64, 0, 7, patternTiles(4)).end().bytes());
    EXPECT_TRUE(g_minimap.loadQvmm("/one.qvmm"));
    EXPECT_EQ(blockBytes(Position(64, 0, 7)), patternTiles(4));
}

TEST_F(MinimapFileTest, DamagedFilesStopSafelyAndKeepWhatLoadedBefore)
{
    const std::string good = patternTiles(5);
    const std::string shortTiles = good.substr(0, good.size() - 1);
    const std::string longTiles = good + "x";
    const std::string compressed = QvmmWriter::compress(good);
    // `valid` is the answer expected from validateQvmm, which differs from loading in three cases:
    // data that inflates to 12287 or 12289 bytes instead of 12288, and data that does not inflate.
    // Validation accepts these because it checks positions and sizes but not the compressed
    // contents.
    const struct
    {
        const char* name;
        std::string bytes;
        const char* error;
        bool valid;
    } cases[] = {
        {"bad magic", QvmmWriter(1, "QvMX").end().bytes(), "invalid QvMM file", false},
        {"version 2", QvmmWriter(2).end().bytes(), "QvMM version not supported", false},
        {"cut header", QvmmWriter().bytes().substr(0, 7), "read failed", false},
        {"floor 16", QvmmWriter().block(64, 64, 16, good).end().bytes(),
         "invalid block position, the file is corrupted", false},
        {"inflates short", QvmmWriter().block(64, 64, 7, shortTiles).end().bytes(),
         "unable to decompress a block, the file is corrupted", true},
        {"inflates long", QvmmWriter().block(64, 64, 7, longTiles).end().bytes(),
         "unable to decompress a block, the file is corrupted", true},
        {"not zlib", QvmmWriter().rawBlock(64, 64, 7, std::string(40, 'z')).end().bytes(),
         "unable to decompress a block, the file is corrupted", true},
        {"size above the bound", QvmmWriter().rawBlock(64, 64, 7, compressed, 12305).end().bytes(),
         "a block ends past the end of the file, the file is cut short", false},
        {"data cut short", QvmmWriter().block(64, 64, 7, good).bytes().substr(0, 200),
         "a block ends past the end of the file, the file is cut short", false},
        {"no end marker", QvmmWriter().block(64, 64, 7, good).bytes(), "read failed", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_minimap.clean();
        // A block that loaded before the damage stays.
        put("bad.qvmm", c.bytes);
        // This block sits apart from the damaged one at (64, 64, 7), so the failed load has no
        // reason to touch it.
        put("first.qvmm", QvmmWriter().block(0, 0, 7, patternTiles(6)).end().bytes());
        ASSERT_TRUE(g_minimap.loadQvmm("/first.qvmm"));
        const size_t errorsBefore = logged(Fw::LogError).size();
        EXPECT_FALSE(g_minimap.loadQvmm("/bad.qvmm"));
        // Taken before validateQvmm runs, so that the count covers the load alone.
        const auto errors = logged(Fw::LogError);
        ASSERT_EQ(errors.size(), errorsBefore + 1);
        EXPECT_THAT(errors.back(), ::testing::StartsWith("failed to load QvMM minimap '/bad.qvmm' ("));
        EXPECT_THAT(errors.back(), ::testing::HasSubstr(c.error));
        EXPECT_EQ(g_minimap.validateQvmm("/bad.qvmm"), c.valid);
        EXPECT_EQ(blockBytes(Position(0, 0, 7)), patternTiles(6));
    }
    EXPECT_FALSE(g_minimap.loadQvmm("/missing.qvmm"));
    EXPECT_FALSE(g_minimap.validateQvmm("/missing.qvmm"));
}

TEST_F(MinimapFileTest, GridOverlayClearsEverySquareOfOddSum)
{
    // The middle block cannot be inflated, so the overlay is still made but holds only the block
    // before it. The grid therefore has no block at (128, 128, 7).
    put("source.qvmm", QvmmWriter(1, "QvMM", 0x1234, "mine")
                           .block(64, 64, 7, QvmmWriter::uniformTiles(0x03, 40, 12))
                           .rawBlock(0, 0, 7, std::string(10, 'z')) // ends the reading
                           .block(128, 128, 7, QvmmWriter::uniformTiles(0x01, 40, 12))
                           .end()
                           .bytes());
    ASSERT_TRUE(g_minimap.createMinimapGridOverlay("/source.qvmm", "grid.qvmm"));
    EXPECT_EQ(logged(Fw::LogInfo).back(), "Created grid overlay minimap: grid.qvmm");
    const std::string grid = readFile(m_temp.path() / "grid.qvmm");
    // The 0x1234 of the source header, low byte first, is carried over, and so is its text. The
    // explicit length keeps the zero bytes in the expected string.
    EXPECT_EQ(grid.substr(8, 4), std::string("\x34\x12\0\0", 4));
    EXPECT_EQ(grid.substr(14, 4), "mine");

    ASSERT_TRUE(g_minimap.loadQvmm("/grid.qvmm"));
    // 64 + 64 is even, so the square is unchanged. 64 + 65 = 129 and 127 + 126 = 253 are odd:
    // those lose the lowest flag bit, 0x03 becoming 0x02, and get colour 255 but keep their speed.
    EXPECT_EQ(g_minimap.getTile(Position(64, 64, 7)), (MinimapTile{0x03, 40, 12}));
    EXPECT_EQ(g_minimap.getTile(Position(64, 65, 7)), (MinimapTile{0x02, 255, 12}));
    EXPECT_EQ(g_minimap.getTile(Position(127, 126, 7)), (MinimapTile{0x02, 255, 12}));
    EXPECT_FALSE(g_minimap.hasBlock(Position(128, 128, 7)));

    EXPECT_FALSE(g_minimap.createMinimapGridOverlay("/missing.qvmm", "grid2.qvmm"));
    // A bad block only ends the copying, but a source that is missing or has an unsupported
    // version makes the whole call fail.
    put("old.qvmm", QvmmWriter(2).end().bytes());
    EXPECT_FALSE(g_minimap.createMinimapGridOverlay("/old.qvmm", "grid2.qvmm"));
    EXPECT_THAT(logged(Fw::LogError).back(),
                ::testing::StrEq("failed to create minimap grid overlay: QvMM version not supported"));
}

} // namespace
