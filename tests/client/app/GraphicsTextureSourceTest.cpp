/*
 * Gives creatures skull and race pictures from PNG files and checks the texture and quad that come
 * back. The fixture points the resources at a temporary directory, starts the texture cache and
 * attaches the source that creatures ask for textures. A test writes its files first, then names
 * them by their path below that directory.
 */
#include "client/app/GraphicsTextureSource.h"
#include "client/world/Creature.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/Files.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

namespace {

/// Creatures' status pictures loaded through the texture cache on the offscreen GL context.
class GraphicsTextureSourceTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string() + "/"));
        g_textures.init();
        world::setTextureSource(&m_source);
    }

    void TearDown() override
    {
        // Detached first, so that creatures no longer reach the source once the texture cache is
        // gone.
        world::setTextureSource(nullptr);
        g_textures.terminate();
        g_resources.terminate();
        GlFixture::TearDown();
    }

    void writePng(const std::string& name, uint32_t width, uint32_t height)
    {
        PngWriter png;
        // Four bytes a pixel match the header below: bit depth 8 and colour type 6, which is RGBA.
        std::vector<PngWriter::Bytes> rows(height, PngWriter::Bytes(width * 4, 200));
        png.ihdr(width, height, 8, 6).idat(rows).iend();
        writeFile(m_temp.path() / name, std::string(png.bytes().begin(), png.bytes().end()));
    }

    TempDir m_temp;
    GraphicsTextureSource m_source;
};

TEST_F(GraphicsTextureSourceTest, AStatusPictureCoversItsWholeTextureAndAnUnreadableFileShowsNothing)
{
    writePng("skull.png", 12, 10);
    writePng("race.png", 9, 7);
    const auto creature = std::make_shared<Creature>();

    creature->setSkullTexture("/skull.png");
    // Named without its extension, the picture is still found as race.png.
    creature->setRaceTexture("/race");
    const auto& skull = creature->getStatusPicture(Creature::SkullImage);
    ASSERT_TRUE(skull.texture);
    EXPECT_EQ(skull.texture->getSize(), Size(12, 10));
    EXPECT_EQ(skull.quad, Rect(0, 0, 12, 10));
    // The corner is inclusive: 0 + 12 - 1 is 11 and 0 + 10 - 1 is 9.
    EXPECT_EQ(skull.quad.bottomRight(), Point(11, 9));
    EXPECT_EQ(creature->getStatusPicture(Creature::RaceImage).quad, Rect(0, 0, 9, 7));
    EXPECT_EQ(skull.texture, g_textures.getTexture("/skull.png")) << "one cached texture";

    // A missing file and a file that is not a picture both clear what was shown.
    writeFile(m_temp.path() / "broken.png", "not a picture");
    for (const char* file : {"/missing.png", "/broken.png"}) {
        // A good picture is set first, so an empty result proves that the failed load cleared it.
        creature->setSkullTexture("/skull.png");
        creature->setSkullTexture(file);
        EXPECT_FALSE(creature->getStatusPicture(Creature::SkullImage).texture) << file;
        EXPECT_TRUE(creature->getStatusPicture(Creature::SkullImage).quad.isEmpty()) << file;
    }
}

} // namespace
