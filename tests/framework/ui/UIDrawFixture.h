#pragma once

#include "framework/core/EventDispatcher.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/GlFixture.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UIManager.h"
#include "framework/ui/UIWidget.h"

#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

#include <functional>
#include <memory>
#include <string>

using Pixel = OffscreenGl::Pixel;
inline constexpr Pixel kBlack = {0, 0, 0, 255};
inline constexpr Pixel kWhite = {255, 255, 255, 255};
inline constexpr Pixel kRed = {255, 0, 0, 255};
inline constexpr Pixel kGreen = {0, 255, 0, 255};
inline constexpr Pixel kBlue = {0, 0, 255, 255};
inline constexpr Pixel kYellow = {255, 255, 0, 255};

/// The graphics device on an 800 x 600 offscreen surface, a UI manager whose root covers it, and a
/// resource write directory (also searched) where pictures and fonts are written by virtual path.
class UIDrawTest : public GlFixture
{
protected:
    void SetUp() override
    {
        GlFixture::SetUp();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.setWriteDir(m_temp.path().string()));
        g_ui.init();
        g_ui.resize(Size(kWidth, kHeight));
        root = g_ui.getRootWidget();
    }

    void TearDown() override
    {
        root = nullptr;
        g_ui.scale(1.0f);
        g_ui.terminate();
        g_dispatcher.poll();
        g_fonts.clearFonts();
        GlFixture::TearDown();
        g_resources.terminate();
    }

    /// A file of the write directory, by its virtual path ("/pictures/a.png").
    void writeFile(const std::string& virtualPath, const std::string& bytes)
    {
        ::writeFile(m_temp.path() / virtualPath.substr(1), bytes);
    }

    /// "/pictures/<name>.png" filled by `paint`; the path to give widgets.
    std::string picture(const std::string& name, int width, int height, const std::function<Pixel(int, int)>& paint)
    {
        const std::string path = "/pictures/" + name + ".png";
        writeFile(path, PngWriter::rgbaFile(width, height, paint));
        return path;
    }

    std::string solidPicture(const std::string& name, int width, int height, Pixel color)
    {
        return picture(name, width, height, [color](int, int) { return color; });
    }

    /// The font "test" (8 x 8 cells; each printable glyph an opaque block 6 wide, 'i' 2 wide, no
    /// spacing), made the default font.
    void importTestFont()
    {
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile("/fonts/sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile("/fonts/test.qvfont", FontWriter::description("test", "sheet"));
        ASSERT_TRUE(g_fonts.importFont("/fonts/test"));
        g_fonts.setDefaultFont("test");
    }

    template <typename W = UIWidget> std::shared_ptr<W> widget(const UIWidgetPtr& parent, const Rect& rect)
    {
        auto made = std::make_shared<W>();
        parent->addChild(made);
        made->setRect(rect);
        return made;
    }

    /// Both panes of one frame, finished.
    void render(Fw::DrawPane pane = Fw::BothPanes)
    {
        g_ui.render(pane);
        gl().finish();
    }

    /// The vertices that drawing the widget queues in one batching scope.
    static int queuedVertices(const UIWidgetPtr& w)
    {
        g_batcher.enable();
        w->draw(w->getRect(), Fw::BothPanes);
        const int count = g_batcher.getVertexCount();
        g_batcher.disable();
        return count;
    }

    TempDir m_temp;
    UIWidgetPtr root;
};
