/*
 * Exercises the graphics, shader, font, markup and texture bindings by running Lua against the
 * real global services on a 320 x 200 offscreen GL context. The fixture brings up the context,
 * then graphics, then the Lua state, and takes them down in the reverse order. Each test registers
 * the further segments it needs, runs a script or an inline chunk, and then compares what the
 * native side recorded. The services are globals that outlive a test, so settings such as the
 * texture source and the screenshot writer have to be undone at the end.
 */
#include "IoLuaApiFixture.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/luaapi/FrameworkLuaApiSegments.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"

#include "support/FontWriter.h"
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
        // The context exists before graphics starts and is released after graphics ends, so GL
        // work done by either step has a context to run in.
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
        // The hooks a test installs capture its local vectors by reference, and those are gone by
        // the time TearDown runs. Both hooks are therefore cleared before graphics shuts down.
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
    // Replaces file loading: each request is recorded and answered with a 2 x 2 texture, so the
    // script can name pictures that do not exist.
    PainterShaderProgram::setTextureSource([&](const std::string& file) {
        requested.push_back(file);
        return std::make_shared<Texture>(Size(2, 2));
    });
    // The test keeps its own shared pointer, so it can inspect the same object the script reaches
    // through the global `shader`.
    auto shader = std::make_shared<PainterShaderProgram>();
    g_lua.pushObject(shader);
    g_lua.setGlobal("shader");

    g_graphics.beginFrame();
    g_graphics.addDrawCall();
    g_graphics.addDrawCall();
    runScript("g_graphics.lua");

    // A repeated path is requested again and not merged: three requests for /noise leave three
    // textures on the shader.
    EXPECT_EQ(requested, (std::vector<std::string>{"/noise", "/noise", "/noise"}));
    EXPECT_EQ(shader->getMultiTextures().size(), 3u);
}

TEST_F(GraphicsLuaApiTest, DoScreenshotNamesAnUnnamedShotAndWritesOnTheWorker)
{
    luaapi::registerApplication(g_lua);
    luaapi::registerGraphicalApplication(g_lua);
    g_asyncDispatcher.init();
    std::vector<std::pair<std::string, Size>> written;
    // Stands in for writing a picture: only the name and size are kept, so no file is created for
    // a path such as /shots/a.png.
    g_graphics.setScreenshotWriter(
        [&](const std::string& file, const Size& size, std::vector<uint8_t>&) { written.emplace_back(file, size); });
    run("g_app.doScreenshot() g_app.doScreenshot('') g_app.doScreenshot('/shots/a.png')", "screenshots");
    // The frame is read when it is presented.
    g_graphics.captureScreenshots();
    // Acts as a barrier: the empty task is scheduled after the captures, so with tasks run in
    // order the writes are finished once it completes. `written` is filled from the worker and is
    // read only after this wait and the shutdown.
    g_asyncDispatcher.schedule([] { return 0; }).wait();
    g_asyncDispatcher.terminate();
    using Shot = std::pair<std::string, Size>;
    // The shot without a name and the one with an empty name both become screenshot.png, while the
    // third keeps its path. The size is that of the offscreen surface.
    EXPECT_EQ(written,
              (std::vector<Shot>{
                  {"screenshot.png", {320, 200}}, {"screenshot.png", {320, 200}}, {"/shots/a.png", {320, 200}}}));
}

TEST_F(GraphicsLuaApiTest, AScriptSwitchesTheBatcherImportsFontsAndStripsMarkup)
{
    TempDir temp;
    g_resources.init(g_platform.getProgramFile(), "velmora");
    ASSERT_TRUE(g_resources.addSearchPath(temp.path().string()));
    const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
    // The temporary directory is a search path, so files written under its fonts folder appear to
    // the script as /fonts/...
    writeFile(temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
    writeFile(temp.path() / "fonts" / "a.qvfont", FontWriter::description("a", "sheet"));
    // The 0 gives this font a glyph size the loader refuses, which produces the first log line
    // checked below.
    writeFile(temp.path() / "fonts" / "bad.qvfont", FontWriter::description("bad", "sheet", 0));
    luaapi::registerTextMarkup(g_lua);
    luaapi::registerBatcher(g_lua);
    luaapi::registerFonts(g_lua);
    // The log history is shared with earlier tests. Remembering its length here keeps an older
    // message from satisfying the checks below.
    const size_t logMark = g_logger.history().size();

    runScript("g_fonts.lua");
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "a") << "an unknown name keeps the default";
    std::vector<std::string> lines;
    const auto history = g_logger.history();
    for (size_t i = logMark; i < history.size(); ++i)
        lines.push_back(history[i].line);
    // Matches by substring, so anything the logger puts around the message does not matter.
    const auto loggedLine = [&](const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(loggedLine("Unable to load font from file '/fonts/bad.qvfont': the glyph size must be positive"));
    EXPECT_TRUE(loggedLine("font 'nope' not found"));

    run("g_fonts.clearFonts()", "clear");
    // With the font list empty there is still a default font to dereference, the one named
    // emptyfont.
    EXPECT_EQ(g_fonts.getDefaultFont()->getName(), "emptyfont");
    EXPECT_TRUE(g_fonts.getFonts().empty());
    // The batcher is a global that the script has switched, so its slot count is set here before
    // another test uses it.
    g_batcher.setTextureSlots(8);
    g_resources.terminate();
}

TEST_F(GraphicsLuaApiTest, TexturesArePreloadedIntoTheCacheAndReloadedOnRequest)
{
    TempDir temp;
    g_resources.init(g_platform.getProgramFile(), "velmora");
    ASSERT_TRUE(g_resources.setWriteDir(temp.path().string() + "/"));
    PngWriter png;
    // One pixel with 8 bits per channel and PNG colour type 6, which is RGBA, so the single row
    // holds four bytes.
    png.ihdr(1, 1, 8, 6).idat({{1, 2, 3, 255}}).iend();
    writeFile(temp.path() / "pictures" / "dot.png", std::string(png.bytes().begin(), png.bytes().end()));
    luaapi::registerTextures(g_lua);

    runScript("g_textures.lua");
    EXPECT_EQ(g_textures.getCachedCount(), 2u) << "the picture and the missing file's empty texture";
    // Clearing through the binding checks that call and also leaves no textures behind for later
    // tests.
    run("g_textures.clearCache()", "clear");
    EXPECT_EQ(g_textures.getCachedCount(), 0u);
    g_resources.terminate();
}
