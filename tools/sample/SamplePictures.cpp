// The data pack: the mouse cursors that start-up loads from "/cursors/cursors", and under "/ui" the
// sample's nine-slice pictures, the window icon, the font "sample" and the map's font. The borders of each picture
// are listed in README.md.

#include "SampleData.h"
#include "SamplePainting.h"

#include "support/CursorFiles.h"
#include "support/PackWriter.h"

using namespace sample_paint;

namespace {

/// A nine-slice picture of `size` x `size` with a frame `border` wide: a light outer line, the
/// frame's colour, and the centre's colour; `sunken` swaps the light and the dark line.
Painter framed(int size, int border, Rgb frame, Rgb centre, bool sunken = false)
{
    return [=](int x, int y) -> std::optional<Rgb> {
        const int last = size - 1;
        const bool outerTopLeft = x == 0 || y == 0, outerBottomRight = x == last || y == last;
        if (outerTopLeft || outerBottomRight)
            return shade(frame, (outerTopLeft != sunken) ? 60 : -60);
        const bool inside = x >= border && x <= last - border && y >= border && y <= last - border;
        return inside ? centre : frame;
    };
}

/// The window frame: a bronze title bar 16 pixels high over a dark slate body with borders of 4.
Painter windowFrame()
{
    return [](int x, int y) -> std::optional<Rgb> {
        if (y < 16 && x > 0 && x < 31 && y > 0)
            return shade(Rgb{150, 112, 44}, y < 8 ? 20 : 0);
        return framed(32, 4, Rgb{120, 92, 36}, Rgb{30, 35, 48})(x, y);
    };
}

} // namespace

void writeSampleDataPack(const std::filesystem::path& out)
{
    PackWriter pack;
    pack.folder("cursors");
    pack.file("cursors.qvml", cursor_files::description());
    pack.file("arrow.png", cursor_files::arrowPng());

    pack.folder("ui");
    // Gold corners, bronze edges, a dark slate centre: the frame the sample's first window uses.
    pack.file("frame.png", png(16, 16, [](int x, int y) -> std::optional<Rgb> {
                  const bool insideX = x >= 4 && x < 12, insideY = y >= 4 && y < 12;
                  if (!insideX && !insideY)
                      return Rgb{200, 160, 60};
                  if (!insideX || !insideY)
                      return Rgb{140, 110, 40};
                  return Rgb{30, 35, 48};
              }));
    pack.file("window.png", png(32, 32, windowFrame()));
    pack.file("button.png", png(16, 16, framed(16, 4, Rgb{58, 95, 138}, Rgb{70, 112, 160})));
    pack.file("button-down.png", png(16, 16, framed(16, 4, Rgb{34, 56, 79}, Rgb{40, 66, 94}, true)));
    pack.file("textedit.png", png(12, 12, framed(12, 3, Rgb{60, 60, 66}, Rgb{16, 16, 20}, true)));
    pack.file("panel.png", png(12, 12, framed(12, 3, Rgb{90, 96, 110}, Rgb{70, 76, 90})));
    pack.file("panel-dark.png", png(12, 12, framed(12, 3, Rgb{40, 44, 52}, Rgb{22, 24, 30}, true)));
    pack.file("icon.png", png(32, 32, [](int x, int y) -> std::optional<Rgb> {
                  return inCircle(x, y, 16, 16, 12) ? std::optional<Rgb>(Rgb{255, 204, 0}) : std::nullopt;
              }));
    pack.file("sample-glyphs.png", sampleGlyphSheetPng());
    pack.file("sample.qvfont", sampleFontDescription());
    pack.file("map-glyphs.png", sampleMapGlyphSheetPng());
    pack.file("map-text.qvfont", sampleMapFontDescription());
    pack.save((out / "Velmora.bin").string());
}
