#pragma once

#include "DrawFixture.h"

#include "client/app/FontTextMetrics.h"
#include "client/app/GraphicsWorldPainter.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/world/Creature.h"
#include "client/world/Map.h"
#include "client/world/WorldHooks.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/ui/UILayout.h"
#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/TempDir.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace drawtest {

/// The game's side of the drawing, as a test fills it: the local player and the shader registries.
class DrawHooks : public WorldHooks
{
public:
    CreaturePtr getLocalPlayer() const override { return player; }
    Position getLocalPlayerReferencePosition() const override { return {}; }
    ContainerPtr getContainer(int) const override { return nullptr; }
    bool isTileThingLuaCallbackEnabled() const override { return false; }
    PainterShaderProgramPtr getOutfitEffectProgram(uint32_t id, bool& multiply) const override
    {
        const auto it = outfitEffects.find(id);
        if (it == outfitEffects.end())
            return nullptr;
        multiply = it->second.second;
        return it->second.first;
    }
    PainterShaderProgramPtr getFootprintProgram(uint32_t id) const override
    {
        return id == footprintId ? footprintProgram : nullptr;
    }
    TexturePtr getFootprintTexture(int direction) const override
    {
        const auto it = footprintTextures.find(direction);
        return it != footprintTextures.end() ? it->second : nullptr;
    }

    CreaturePtr player;
    /// By id: the program and whether it multiplies.
    std::map<uint32_t, std::pair<PainterShaderProgramPtr, bool>> outfitEffects;
    uint32_t footprintId = 0;
    PainterShaderProgramPtr footprintProgram;
    std::map<int, TexturePtr> footprintTextures;
};

/// Runs a callback whenever its widget moves: a script that acts while the drawing moves widgets.
class CallbackLayout : public UILayout
{
public:
    using UILayout::UILayout;
    std::function<void()> onMove;

protected:
    bool internalUpdate() override
    {
        if (onMove)
            onMove();
        return false;
    }
};

/// A quad queued in the batcher: its rectangle (corners inclusive), packed colour and texture.
struct QueuedQuad
{
    Rect rect;
    uint32_t color = 0;
    const Texture* texture = nullptr;
};

/// What the batcher holds now, quad by quad.
inline std::vector<QueuedQuad> queuedQuads()
{
    std::vector<QueuedQuad> quads;
    const Batcher::Vertex* vertices = g_batcher.getVertices();
    for (int i = 0; i + 3 < g_batcher.getVertexCount(); i += 4) {
        const Batcher::Vertex& first = vertices[i];
        const Batcher::Vertex& last = vertices[i + 3];
        quads.push_back({Rect(Point(int(first.x), int(first.y)), Point(int(last.x) - 1, int(last.y) - 1)), first.color,
                         g_batcher.getSlotTexture(int(first.slot)).get()});
    }
    return quads;
}

/// The quads of one colour.
inline std::vector<Rect> quadsOf(const std::vector<QueuedQuad>& quads, const Color& color)
{
    std::vector<Rect> rects;
    for (const QueuedQuad& quad : quads)
        if (quad.color == Batcher::packColor(color, 1.0f))
            rects.push_back(quad.rect);
    return rects;
}

/// The smallest rectangle around some others; invalid for none.
inline Rect boundsOf(const std::vector<Rect>& rects)
{
    if (rects.empty())
        return {};
    Rect bounds = rects.front();
    for (const Rect& rect : rects)
        bounds = Rect(Point(std::min(bounds.left(), rect.left()), std::min(bounds.top(), rect.top())),
                      Point(std::max(bounds.right(), rect.right()), std::max(bounds.bottom(), rect.bottom())));
    return bounds;
}

/// Thing types and sprites from files the test writes, on a started graphics device, with the map,
/// a driven frame clock, the client's world painter and the test's game hooks attached.
class WorldDrawFixture : public DrawFixture
{
protected:
    void SetUp() override
    {
        DrawFixture::SetUp();
        g_clock = Clock([this] { return m_now; });
        g_clock.update();
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        world::setPainter(&m_painter);
        world::setTextMetrics(&m_metrics);
        thingdraw::setLightSink(&m_painter);
        setWorldHooks(&hooks);
        g_map.init();
    }

    void TearDown() override
    {
        // Runs out what tests left scheduled: pending events hold their objects, and may schedule more.
        for (int i = 0; i < 20; ++i)
            advance(60000);
        hooks = DrawHooks();
        g_map.terminate();
        g_map.setMapView(nullptr);
        g_map.setCentralPosition(Position());
        g_dispatcher.poll();
        setWorldHooks(nullptr);
        world::setPainter(nullptr);
        world::setTextMetrics(nullptr);
        thingdraw::setLightSink(nullptr);
        g_fonts.clearFonts();
        DrawFixture::TearDown();
        g_resources.terminate();
        g_clock = Clock();
    }

    /// Moves the frame clock and runs what fell due.
    void advance(int64_t ms)
    {
        m_now += ms * 1000;
        g_clock.update();
        g_dispatcher.poll();
    }

    /// The names' font: cells of 8 pixels, glyphs 6 wide and 8 high.
    void loadFont()
    {
        const std::vector<uint8_t> sheet = FontWriter::glyphSheetPng();
        writeFile(m_temp.path() / "fonts" / "sheet.png", std::string(sheet.begin(), sheet.end()));
        writeFile(m_temp.path() / "fonts" / "names.qvfont", FontWriter::description("verdana-11px-rounded", "sheet"));
        ASSERT_TRUE(g_fonts.importFont("/fonts/names"));
    }

    template <typename T = Creature> static std::shared_ptr<T> creatureOf(int lookType)
    {
        auto creature = std::make_shared<T>();
        Outfit outfit;
        outfit.setId(lookType);
        creature->setOutfit(outfit);
        return creature;
    }

    DrawHooks hooks;
    int64_t m_now = 1'000'000'000;
    TempDir m_temp;
    GraphicsWorldPainter m_painter;
    FontTextMetrics m_metrics;
};

} // namespace drawtest
