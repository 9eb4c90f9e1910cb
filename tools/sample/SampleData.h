#pragma once

#include <filesystem>
#include <string>

// The parts of the sample folder, each written by its own file of this tool. The ids, names and
// borders they use are listed in README.md beside them, for the sample's module authors.

/// "Velmora.spr" and "Velmora.dat": grounds, borders, a wall, the items, two creature looks, an
/// effect and a missile.
void writeSampleThings(const std::filesystem::path& out);
/// "Velmora.bin": the mouse cursors, the UI pictures, the window icon, the font "sample" and the map's
/// font.
void writeSampleDataPack(const std::filesystem::path& out);
/// "Velmora.mod": every module folder of `source` with its files.
void writeSampleModules(const std::filesystem::path& source, const std::filesystem::path& out);

/// The glyph sheet (PNG) of the font "sample": cells of 8 x 8 pixels, 16 per row from byte 32, white
/// glyphs 5 pixels wide and 7 high.
std::string sampleGlyphSheetPng();
/// The ".qvfont" text of the font "sample".
std::string sampleFontDescription();
/// The glyph sheet (PNG) of the font for texts over the map: the glyphs of "sample" in cells of 9 x 9,
/// each ringed by a black outline one pixel wide.
std::string sampleMapGlyphSheetPng();
/// The ".qvfont" text of the map's font, named as the game's things look their font up.
std::string sampleMapFontDescription();
