#pragma once

#include "client/world/MapFixture.h"

#include "client/views/MapView.h"

#include "framework/graphics/Graphics.h"
#include "support/OffscreenGl.h"

#include <memory>

/// Item types beyond the world tests' data file, by client id.
namespace ids {
enum : uint16_t
{
    Corpse = 127,     ///< lying corpse of 2 x 2 tiles
    WideCorpse = 128, ///< lying corpse of 3 x 1 tiles
};
} // namespace ids

/// The world tests' map (data file, driven clock, hooks) on a started graphics device with an
/// offscreen surface of 800x600, and a map view attached to the map.
class MapViewTest : public MapTest
{
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    void SetUp() override
    {
        MapTest::SetUp();
        DatWriter dat = testDat();
        dat.item().flag(27).group({.width = 2, .height = 2});
        dat.item().flag(27).group({.width = 3, .height = 1});
        put("Velmora.dat", dat.bytes());
        ASSERT_TRUE(g_things.loadDat("/Velmora"));

        m_gl = std::make_unique<OffscreenGl>(kWidth, kHeight);
        // Tests lower the limit; the next test starts from the one it found.
        m_maxTextureSize = g_graphics.getMaxTextureSize();
        g_graphics.resize({kWidth, kHeight});
        g_graphics.init();
        g_graphics.resize({kWidth, kHeight});
        view = std::make_shared<MapView>();
        g_map.setMapView(view);
    }

    void TearDown() override
    {
        g_map.setMapView(nullptr);
        view.reset();
        g_graphics.terminate();
        g_graphics.setMaxTextureSize(m_maxTextureSize);
        m_gl.reset();
        MapTest::TearDown();
    }

    /// Messages logged at Error since the test began, without their tracebacks.
    std::vector<std::string> errors() const
    {
        std::vector<std::string> lines;
        for (const std::string& line : logged(Fw::LogError))
            lines.push_back(line.substr(0, line.find('\n')));
        return lines;
    }

    OffscreenGl& gl() { return *m_gl; }

    MapViewPtr view;

private:
    std::unique_ptr<OffscreenGl> m_gl;
    int m_maxTextureSize = -1;
};
