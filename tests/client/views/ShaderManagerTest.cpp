/*
 * Checks the shader registry from creation to pixels: programs are built through g_shaders from
 * files or source strings, looked up again by name, then judged by their uniform locations or by
 * drawing squares and reading the colour back. The fixture writes the fragment sources into a
 * temporary folder that g_resources searches, so path lookups and file errors run against real
 * files. g_shaders, g_resources and g_painter are globals shared by the tests, which is why setup
 * and teardown run around each one in a fixed order.
 */
#include "client/views/ShaderManager.h"
#include "client/views/MapView.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "support/Files.h"
#include "support/TempDir.h"

namespace {

// The test squares use a red texture, so a green pixel proves that this program ran and not the
// painter's own.
constexpr const char* kGreen = R"(
uniform lowp float u_Opacity;
void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, u_Opacity); }
)";
// Fails one step earlier than the next source: the undeclared identifier is a compile error, so
// linking is never reached.
constexpr const char* kBroken = "void main() { gl_FragColor = undefinedThing; }";
/// Compiles, but reads a varying the vertex shader never writes: the link fails.
constexpr const char* kUnlinkable = "varying lowp vec4 v_Missing; void main() { gl_FragColor = v_Missing; }";
// The uniform has to feed the output colour. A linker may drop an unused uniform, and its location
// would then be -1.
constexpr const char* kItemShader = R"(
uniform lowp float u_ItemId;
void main() { gl_FragColor = vec4(u_ItemId, 0.0, 0.0, 1.0); }
)";
// All four uniforms contribute to the colour so that they stay active after linking. Reading only
// the x of u_TextureSize is enough to keep the whole vector.
constexpr const char* kMapShader = R"(
uniform mediump vec2 u_MapCenterCoord;
uniform mediump vec2 u_MapGlobalCoord;
uniform mediump float u_MapZoom;
uniform mediump vec2 u_TextureSize;
void main() { gl_FragColor = vec4(u_MapCenterCoord + u_MapGlobalCoord, u_MapZoom, u_TextureSize.x); }
)";

/// The shader manager on the offscreen GL context, with fragment shader files in a searched folder.
class ShaderManagerTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        // Makes the temporary folder a search root, so "/shaders/green" in a test resolves to
        // shaders/green.frag below it.
        ASSERT_TRUE(g_resources.addSearchPath(m_files.path().string()));
        writeFile(m_files.path() / "shaders/green.frag", kGreen);
        writeFile(m_files.path() / "shaders/unlinkable.frag", kUnlinkable);
        writeFile(m_files.path() / "shaders/item.frag", kItemShader);
        writeFile(m_files.path() / "shaders/map.frag", kMapShader);
        g_shaders.init();
    }

    // Undoes the setup in reverse, releasing the registry's programs before the graphics fixture
    // goes. One test has already called g_shaders.terminate() itself, so a second call must be
    // harmless.
    void TearDown() override
    {
        g_shaders.terminate();
        g_resources.terminate();
        GlFixture::TearDown();
    }

    /// A red square drawn through a program (or the painter's own) at (x, y).
    void drawSquare(PainterShaderProgram* program, int x, int y)
    {
        const auto texture = makeSolidTexture(4, 4, {255, 0, 0, 255});
        g_painter->setShaderProgram(program);
        g_painter->drawTexturedRect(Rect(x, y, 20, 20), texture, Rect(0, 0, 4, 4));
        // Puts the painter's own program back, so the next draw starts clean and no raw pointer to
        // a test's program stays set.
        g_painter->setShaderProgram(nullptr);
    }

    TempDir m_files;
};

TEST_F(ShaderManagerTest, TheDefaultsDrawLikeThePaintersTexturedProgram)
{
    const PainterShaderProgramPtr& item = g_shaders.getDefaultItemShader();
    const PainterShaderProgramPtr& map = g_shaders.getDefaultMapShader();
    ASSERT_TRUE(item && map);
    EXPECT_EQ(g_shaders.getShader("Item"), item);
    EXPECT_EQ(g_shaders.getShader("Map"), map);
    EXPECT_TRUE(item->isLinked() && map->isLinked());
    // The item default names its item uniform at index 10, which its source does not have; the map
    // default binds none, so index 10 still finds the transform matrix.
    EXPECT_EQ(item->getUniformLocation(ShaderManager::ITEM_ID_UNIFORM), -1);
    EXPECT_GE(map->getUniformLocation(ShaderManager::MAP_CENTER_COORD_UNIFORM), 0);

    // Black differs from both red and green, so a square that was not drawn cannot pass for one
    // that was.
    g_painter->clear(Color(0, 0, 0));
    drawSquare(nullptr, 10, 10);
    drawSquare(item.get(), 40, 10);
    drawSquare(map.get(), 70, 10);
    gl().finish();
    // Each sample is the middle of a 20 pixel square: left edges 10, 40 and 70 plus 10, and top
    // edge 10 plus 10.
    for (const int x : {20, 50, 80})
        EXPECT_TRUE(near(pixel(x, 20), {255, 0, 0, 255})) << x;
    EXPECT_TRUE(logSince().empty());

    EXPECT_EQ(std::make_shared<MapView>()->getMapShader(), map) << "a map view starts with the default";
}

TEST_F(ShaderManagerTest, FragmentShadersComeFromFilesAndFromCode)
{
    const PainterShaderProgramPtr fromFile = g_shaders.createFragmentShader("fromFile", "/shaders/green");
    ASSERT_TRUE(fromFile) << "the extension is guessed";
    EXPECT_EQ(g_shaders.getShader("fromFile"), fromFile);
    const PainterShaderProgramPtr fromCode = g_shaders.createFragmentShaderFromCode("fromCode", kGreen);
    ASSERT_TRUE(fromCode);

    g_painter->clear(Color(0, 0, 0));
    drawSquare(fromFile.get(), 10, 10);
    drawSquare(fromCode.get(), 40, 10);
    gl().finish();
    EXPECT_TRUE(near(pixel(20, 20), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(50, 20), {0, 255, 0, 255}));

    // Here the extension is given, while the map shader below omits it; both spellings must find
    // the file.
    const PainterShaderProgramPtr item = g_shaders.createItemShader("item", "/shaders/item.frag");
    ASSERT_TRUE(item);
    EXPECT_GE(item->getUniformLocation(ShaderManager::ITEM_ID_UNIFORM), 0);
    const PainterShaderProgramPtr map = g_shaders.createMapShader("map", "/shaders/map");
    ASSERT_TRUE(map);
    for (const int index : {ShaderManager::MAP_CENTER_COORD_UNIFORM, ShaderManager::MAP_GLOBAL_COORD_UNIFORM,
                            ShaderManager::MAP_ZOOM_UNIFORM, ShaderManager::MAP_TEXTURE_SIZE_UNIFORM})
        EXPECT_GE(map->getUniformLocation(index), 0) << index;
}

TEST_F(ShaderManagerTest, AShaderThatFailsIsReportedByNameAndStaysFiledUnbuilt)
{
    // The cases cover a compile error, a link error from code, a missing file and a link error
    // from a file. The file messages carry the path with its completed extension.
    const struct
    {
        const char* name;
        std::function<PainterShaderProgramPtr(const std::string&)> create;
        const char* message;
    } cases[] = {
        {"broken", [](const std::string& name) { return g_shaders.createFragmentShaderFromCode(name, kBroken); },
         "unable to load fragment shader 'broken'"},
        {"unlinked", [](const std::string& name) { return g_shaders.createFragmentShaderFromCode(name, kUnlinkable); },
         "unable to link shader 'unlinked'"},
        {"missing", [](const std::string& name) { return g_shaders.createFragmentShader(name, "/shaders/gone"); },
         "unable to load fragment shader 'missing' from source file '/shaders/gone.frag'"},
        {"unlinkedFile",
         [](const std::string& name) { return g_shaders.createItemShader(name, "/shaders/unlinkable"); },
         "unable to link shader 'unlinkedFile' from file '/shaders/unlinkable.frag'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.create(c.name), nullptr);
        EXPECT_TRUE(logged(c.message));
        // Creation returned null, yet the name is taken. A caller using getShader must therefore
        // check isLinked() too, not just for null.
        const PainterShaderProgramPtr filed = g_shaders.getShader(c.name);
        ASSERT_TRUE(filed) << "the unbuilt program answers for the name";
        EXPECT_FALSE(filed->isLinked());
    }
}

TEST_F(ShaderManagerTest, ANameIsFiledOnceAndTheLastProgramWins)
{
    EXPECT_EQ(g_shaders.getShader("never"), nullptr);
    const PainterShaderProgramPtr first = g_shaders.createShader("glow");
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isLinked());
    const PainterShaderProgramPtr second = g_shaders.createFragmentShaderFromCode("glow", kGreen);
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(g_shaders.getShader("glow"), second);
    // A count of 1 is the local variable alone; a reference still kept by the registry would make
    // it 2.
    EXPECT_EQ(first.use_count(), 1) << "the old one lives on with its holder only";

    // Terminating drops the named programs and the defaults alike, though the test's own pointers
    // keep first and second alive until it returns.
    g_shaders.terminate();
    EXPECT_EQ(g_shaders.getShader("glow"), nullptr);
    EXPECT_EQ(g_shaders.getDefaultItemShader(), nullptr);
    EXPECT_EQ(g_shaders.getShader("Item"), nullptr);
}

} // namespace
