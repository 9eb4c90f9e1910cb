/*
 * Builds sprite files in memory with SprWriter, loads them through g_sprites and compares the
 * decoded pictures byte by byte with RGBA buffers. A record's id is its place in the order of the
 * writer calls, starting at 1, so adding a record in the middle shifts the ids expected further
 * down. The error log is part of the result: an empty sprite gives a null picture silently, while
 * a damaged record or an id out of range also leaves a line. Saving is checked by comparing the
 * written bytes and loading them again.
 */
#include "client/world/SpriteManager.h"

#include "WorldFixture.h"

#include "framework/image/Image.h"

#include "support/Failure.h"
#include "support/SprWriter.h"

#include <gtest/gtest.h>

namespace {

using SpriteManagerTest = WorldTest;
using Pixels = std::vector<uint8_t>;

constexpr std::size_t kBytes = 32 * 32 * 4;

/// A picture with transparent and coloured stretches, every pixel different.
Pixels samplePicture()
{
    Pixels rgba(kBytes, 0);
    for (std::size_t pixel = 0; pixel < 1024; ++pixel) {
        // Stretches of seven pixels, one in three left clear: pixels 0 to 6 are transparent, 7 to
        // 20 coloured, 21 to 27 transparent again.
        if ((pixel / 7) % 3 == 0)
            continue;
        rgba[pixel * 4] = static_cast<uint8_t>(pixel);
        // Red repeats after 256 pixels, so green tells those pixels apart: pixel 10 is (10, 2) and
        // pixel 266 is (10, 66).
        rgba[pixel * 4 + 1] = static_cast<uint8_t>(pixel >> 2);
        rgba[pixel * 4 + 2] = static_cast<uint8_t>(255 - pixel);
        rgba[pixel * 4 + 3] = 255;
    }
    return rgba;
}

/// The first `count` pixels in one colour, the rest transparent.
Pixels filled(std::size_t count, SprWriter::Rgb color)
{
    Pixels rgba(kBytes, 0);
    for (std::size_t pixel = 0; pixel < count; ++pixel) {
        rgba[pixel * 4] = color[0];
        rgba[pixel * 4 + 1] = color[1];
        rgba[pixel * 4 + 2] = color[2];
        rgba[pixel * 4 + 3] = 255;
    }
    return rgba;
}

TEST_F(SpriteManagerTest, DecodesRecordsOfEveryShape)
{
    const SprWriter::Rgb red = {200, 10, 20};
    SprWriter spr(0xCAFE);
    spr.picture(samplePicture());                                                 // 1
    spr.empty();                                                                  // 2
    spr.runs("");                                                                 // 3: no data
    // The two runs ask for 1100 pixels but a picture has 1024; what is over must be dropped
    // without an error.
    spr.runs(SprWriter::run(0, 1000, red) + SprWriter::run(0, 100, red));         // 4: overfull
    spr.runs(SprWriter::run(10, 5, red));                                         // 5: underfull
    spr.runs(SprWriter::run(2000, 3, red));                                       // 6: all transparent
    // The given size of 7 is used up before the second run. Pixels 0 and 1 are red, and pixel 3,
    // which the second run would colour, stays clear.
    spr.runs(SprWriter::run(0, 2, red) + SprWriter::run(1, 1, red), uint16_t(7)); // 7: size ends a run early
    put("Velmora.spr", spr.bytes());

    g_lua.init();
    // The Lua handler must exist before the load that raises it. It keeps the name it is given,
    // which shows that the event carries the completed name with its extension.
    g_lua.loadBuffer("g_sprites = { onLoadSpr = function(file) loadedFile = file end }", "test");
    g_lua.safeCall(0, 0);
    ASSERT_TRUE(g_sprites.loadSpr("/Velmora"));
    g_lua.getGlobal("loadedFile");
    EXPECT_EQ(g_lua.popString(), "/Velmora.spr");
    EXPECT_TRUE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSprSignature(), 0xCAFEu);
    EXPECT_EQ(g_sprites.getSpritesCount(), 7);

    // Built by hand because filled() starts at pixel 0, while this run skips ten pixels and
    // colours 10 to 14.
    Pixels underfull(kBytes, 0);
    for (std::size_t pixel = 10; pixel < 15; ++pixel)
        std::copy(red.begin(), red.end(), underfull.begin() + pixel * 4), underfull[pixel * 4 + 3] = 255;
    const struct
    {
        uint32_t id;
        Pixels expected;
    } cases[] = {
        {1, samplePicture()}, {3, Pixels(kBytes, 0)}, {4, filled(1024, red)},
        {5, underfull},       {6, Pixels(kBytes, 0)}, {7, filled(2, red)},
    };
    for (const auto& c : cases) {
        const ImagePtr image = g_sprites.getSpriteImage(c.id);
        ASSERT_NE(image, nullptr) << c.id;
        EXPECT_EQ(image->getSize(), Size(32, 32));
        EXPECT_TRUE(image->getPixels() == c.expected) << "sprite " << c.id;
    }
    EXPECT_EQ(g_sprites.getSpriteImage(0), nullptr);
    // An empty record gives no picture at all, unlike record 3, whose run data is empty and which
    // gives a transparent one. Neither is an error, as the log check below confirms.
    EXPECT_EQ(g_sprites.getSpriteImage(2), nullptr);
    EXPECT_TRUE(logged(Fw::LogError).empty());

    g_sprites.unload();
    EXPECT_FALSE(g_sprites.isLoaded());
    EXPECT_EQ(g_sprites.getSpritesCount(), 0);
    EXPECT_EQ(g_sprites.getSpriteImage(1), nullptr);
}

TEST_F(SpriteManagerTest, BadIdsAndDamagedRecordsGiveEmptyPictures)
{
    const SprWriter::Rgb blue = {0, 0, 250};
    SprWriter spr;
    spr.runs(SprWriter::run(0, 4, blue));                 // 1: good
    spr.offset(0x7FFFFFF0);                               // 2: beyond the file
    // Only the first 30 bytes of a 600-pixel run are kept, so the colours it announces reach past
    // the end of the file.
    spr.runs(SprWriter::run(0, 600, blue).substr(0, 30)); // 3: the run leaves the file
    spr.offset(0);                                        // 4: empty
    put("damaged.spr", spr.bytes());
    ASSERT_TRUE(g_sprites.loadSpr("/damaged.spr"));

    EXPECT_EQ(g_sprites.getSpriteImage(2), nullptr);
    EXPECT_EQ(g_sprites.getSpriteImage(3), nullptr);
    EXPECT_EQ(g_sprites.getSpriteImage(5), nullptr);
    EXPECT_EQ(g_sprites.getSpriteImage(0xFFFFFFFF), nullptr);
    // One line for each failed call, in the order of the calls. The count of 4 includes the
    // damaged and the empty records, and 0xFFFFFFFF is reported in full, not narrowed.
    EXPECT_EQ(logged(Fw::LogError),
              (std::vector<std::string>{"Failed to get sprite id 2: in file '/damaged.spr': seek failed",
                                        "Failed to get sprite id 3: in file '/damaged.spr': read failed",
                                        "Failed to get sprite id 5: sprite id out of range (count 4)",
                                        "Failed to get sprite id 4294967295: sprite id out of range (count 4)"}));
    // The other sprites are not disturbed.
    ASSERT_NE(g_sprites.getSpriteImage(1), nullptr);
    EXPECT_TRUE(g_sprites.getSpriteImage(1)->getPixels() == filled(4, blue));
}

TEST_F(SpriteManagerTest, FilesThatCannotLoad)
{
    const struct
    {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"short.spr", std::string(6, '\x01'),
         "Failed to load sprites from '/short.spr': in file '/short.spr': read failed"},
        // A count whose offset table does not fit in the file.
        {"cut.spr", SprWriter().count(1000).runs("").bytes(),
         "Failed to load sprites from '/cut.spr': in file '/cut.spr': read failed"},
    };
    for (const auto& c : cases) {
        put(c.name, c.bytes);
        EXPECT_FALSE(g_sprites.loadSpr("/" + c.name));
        EXPECT_FALSE(g_sprites.isLoaded());
        EXPECT_EQ(g_sprites.getSpritesCount(), 0);
        EXPECT_EQ(logged(Fw::LogError).back(), c.message);
    }
    EXPECT_FALSE(g_sprites.loadSpr("/missing"));
    // rfind() with position 0 tests only for a prefix, since the rest of the message is not fixed
    // here.
    EXPECT_EQ(logged(Fw::LogError).back().rfind("Failed to load sprites from '/missing.spr': unable to open file", 0),
              0u);
    // Relies on the failed loads above having left nothing loaded.
    EXPECT_EQ(failure([] { g_sprites.saveSpr("/out.spr"); }), "failed to save, spr is not loaded");
}

TEST_F(SpriteManagerTest, SaveWritesEverySpriteOncePacked)
{
    const SprWriter::Rgb green = {1, 250, 3};
    SprWriter spr(77);
    spr.runs(SprWriter::run(3, 2, green));
    spr.empty();
    spr.picture(samplePicture());
    spr.empty();
    spr.runs("");
    std::string bytes = spr.bytes();
    // Bytes that no offset points to must not reach the saved file, so the result is compared with
    // the writer's output without them.
    bytes += "unused trailing bytes";
    put("Velmora.spr", bytes);
    ASSERT_TRUE(g_sprites.loadSpr("/Velmora.spr"));
    g_sprites.saveSpr("/saved.spr");
    ASSERT_TRUE(logged(Fw::LogError).empty()) << logged(Fw::LogError).front();

    const std::string saved = readFile(m_temp.path() / "saved.spr");
    EXPECT_EQ(saved, spr.bytes());
    // Loads over the sprites still in memory, with no unload() between.
    ASSERT_TRUE(g_sprites.loadSpr("/saved.spr"));
    EXPECT_TRUE(g_sprites.getSpriteImage(3)->getPixels() == samplePicture());
}

} // namespace
