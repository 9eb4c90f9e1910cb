#include "IoLuaApiFixture.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/luaapi/FrameworkLuaApiSegments.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/OffscreenGl.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <memory>

namespace {

class GraphicsLuaApiTest : public IoLuaApiTest
{
protected:
    void SetUp() override
    {
        m_gl = std::make_unique<OffscreenGl>(320, 200);
        g_graphics.init();
        g_graphics.resize({320, 200});
        IoLuaApiTest::SetUp();
        luaapi::registerGraphics(g_lua);
        luaapi::registerShaderClasses(g_lua);
    }

    void TearDown() override
    {
        IoLuaApiTest::TearDown();
        PainterShaderProgram::setTextureSource(nullptr);
        g_graphics.setScreenshotWriter(nullptr);
        g_graphics.terminate();
        m_gl.reset();
    }

    std::unique_ptr<OffscreenGl> m_gl;
};

} // namespace

TEST_F(GraphicsLuaApiTest, AScriptReadsTheDeviceAndFrameStatisticsAndAddsShaderTextures)
{
    std::vector<std::string> requested;
    PainterShaderProgram::setTextureSource([&](const std::string& file) {
        requested.push_back(file);
        return std::make_shared<Texture>(Size(2, 2));
    });
    auto shader = std::make_shared<PainterShaderProgram>();
    g_lua.pushObject(shader);
    g_lua.setGlobal("shader");

    g_graphics.beginFrame();
    g_graphics.addDrawCall();
    g_graphics.addDrawCall();
    runScript("g_graphics.lua");

    EXPECT_EQ(requested, (std::vector<std::string>{"/noise", "/noise", "/noise"}));
    EXPECT_EQ(shader->getMultiTextures().size(), 3u);
}

TEST_F(GraphicsLuaApiTest, DoScreenshotNamesAnUnnamedShotAndWritesOnTheWorker)
{
    luaapi::registerApplication(g_lua);
    luaapi::registerGraphicalApplication(g_lua);
    g_asyncDispatcher.init();
    std::vector<std::pair<std::string, Size>> written;
    g_graphics.setScreenshotWriter(
        [&](const std::string& file, const Size& size, std::vector<uint8_t>&) { written.emplace_back(file, size); });
    run("g_app.doScreenshot() g_app.doScreenshot('') g_app.doScreenshot('/shots/a.png')", "screenshots");
    g_asyncDispatcher.schedule([] { return 0; }).wait();
    g_asyncDispatcher.terminate();
    using Shot = std::pair<std::string, Size>;
    EXPECT_EQ(written,
              (std::vector<Shot>{
                  {"screenshot.png", {320, 200}}, {"screenshot.png", {320, 200}}, {"/shots/a.png", {320, 200}}}));
}

TEST_F(GraphicsLuaApiTest, TexturesArePreloadedIntoTheCacheAndReloadedOnRequest)
{
    TempDir temp;
    g_resources.init(g_platform.getProgramFile(), "velmora");
    ASSERT_TRUE(g_resources.setWriteDir(temp.path().string() + "/"));
    PngWriter png;
    png.ihdr(1, 1, 8, 6).idat({{1, 2, 3, 255}}).iend();
    writeFile(temp.path() / "pictures" / "dot.png", std::string(png.bytes().begin(), png.bytes().end()));
    luaapi::registerTextures(g_lua);

    runScript("g_textures.lua");
    EXPECT_EQ(g_textures.getCachedCount(), 2u) << "the picture and the missing file's empty texture";
    run("g_textures.clearCache()", "clear");
    EXPECT_EQ(g_textures.getCachedCount(), 0u);
    g_resources.terminate();
}
