// Writes the sample folder the client starts in when no game data is at hand: a few thing types with
// their sprites, a data pack with the mouse cursor and the pictures and font of the sample's window,
// and the sample Lua modules packed as the client expects them.
//
//   velmora_sample <modules source folder> <output folder>

#include "framework/crypt/CryptSettings.h"

#include "support/CursorFiles.h"
#include "support/DatWriter.h"
#include "support/Files.h"
#include "support/FontWriter.h"
#include "support/PackWriter.h"
#include "support/PngWriter.h"
#include "support/SprWriter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kSize = 32;

using Rgb = SprWriter::Rgb;

/// A 32 x 32 picture whose pixels `paint` chooses; no colour means transparent.
std::vector<uint8_t> picture(const std::function<std::optional<Rgb>(int x, int y)>& paint)
{
    std::vector<uint8_t> rgba(kSize * kSize * 4, 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            if (const std::optional<Rgb> color = paint(x, y)) {
                uint8_t* pixel = &rgba[(y * kSize + x) * 4];
                pixel[0] = (*color)[0];
                pixel[1] = (*color)[1];
                pixel[2] = (*color)[2];
                pixel[3] = 255;
            }
        }
    }
    return rgba;
}

bool inCircle(int x, int y, int cx, int cy, int radius)
{
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius;
}

/// The sprites, in id order from 1, and the thing types that use them.
void writeThings(const fs::path& out)
{
    SprWriter sprites;
    // 1, 2: grass and cobblestone grounds.
    sprites.picture(picture([](int x, int y) -> std::optional<Rgb> {
        return (x * 7 + y * 13) % 11 == 0 ? Rgb{40, 150, 40} : Rgb{60, 170, 60};
    }));
    sprites.picture(picture([](int x, int y) -> std::optional<Rgb> {
        return (x % 8 == 0 || y % 8 == 0) ? Rgb{90, 90, 90} : Rgb{150, 150, 150};
    }));
    // 3: an apple.
    sprites.picture(picture([](int x, int y) -> std::optional<Rgb> {
        if (x >= 15 && x <= 16 && y >= 6 && y <= 10)
            return Rgb{100, 60, 20};
        return inCircle(x, y, 16, 18, 8) ? std::optional<Rgb>(Rgb{200, 30, 30}) : std::nullopt;
    }));
    // 4-7: a creature looking north, east, south and west: a body with an eye on the side it faces.
    const int eyes[4][2] = {{16, 8}, {24, 16}, {16, 24}, {8, 16}};
    for (const auto& eye : eyes) {
        sprites.picture(picture([&eye](int x, int y) -> std::optional<Rgb> {
            if (inCircle(x, y, eye[0], eye[1], 3))
                return Rgb{255, 255, 255};
            return inCircle(x, y, 16, 16, 12) ? std::optional<Rgb>(Rgb{60, 80, 200}) : std::nullopt;
        }));
    }
    // 8-10: a growing spark, one sprite per phase.
    for (int radius : {4, 8, 12}) {
        sprites.picture(picture([radius](int x, int y) -> std::optional<Rgb> {
            return inCircle(x, y, 16, 16, radius) ? std::optional<Rgb>(Rgb{255, 220, 60}) : std::nullopt;
        }));
    }
    // 11: a small bolt.
    sprites.picture(picture([](int x, int y) -> std::optional<Rgb> {
        return inCircle(x, y, 16, 16, 3) ? std::optional<Rgb>(Rgb{250, 120, 20}) : std::nullopt;
    }));
    sprites.save((out / "Velmora.spr").string());

    constexpr uint8_t kGround = 0, kPickupable = 17, kMinimapColor = 29, kStackable = 5;
    DatWriter dat;
    dat.item().value(kGround, 150).value(kMinimapColor, 24).group({.sprites = {1}});
    dat.item().value(kGround, 110).value(kMinimapColor, 86).group({.sprites = {2}});
    dat.item().flag(kStackable).flag(kPickupable).group({.sprites = {3}});
    dat.creature().group({.patternX = 4, .sprites = {4, 5, 6, 7}});
    dat.effect().group({.phases = 3, .durations = {{100, 100}, {100, 100}, {100, 100}}, .sprites = {8, 9, 10}});
    dat.missile().group({.sprites = {11}});
    dat.save((out / "Velmora.dat").string());
}

/// Every module folder with its files, in name order so that the pack is the same on every build.
void writeModules(const fs::path& source, const fs::path& out)
{
    std::vector<fs::path> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(source))
        if (entry.is_directory())
            folders.push_back(entry.path());
    std::sort(folders.begin(), folders.end());

    PackWriter pack(0x0102, crypt_settings::fileKey());
    for (const fs::path& folder : folders) {
        std::vector<fs::path> files;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
        std::sort(files.begin(), files.end());
        pack.folder(folder.filename().string());
        for (const fs::path& file : files)
            pack.file(file.filename().string(), readFile(file));
    }
    pack.save((out / "Velmora.mod").string());
}

/// An RGBA PNG of `size` x `size` pixels whose colours `paint` chooses; no colour means transparent.
std::string pngPicture(int size, const std::function<std::optional<Rgb>(int x, int y)>& paint)
{
    return PngWriter::rgbaFile(size, size, [&paint](int x, int y) {
        const std::optional<Rgb> color = paint(x, y);
        return color ? std::array<uint8_t, 4>{(*color)[0], (*color)[1], (*color)[2], 255} : std::array<uint8_t, 4>{};
    });
}

/// The data pack: the mouse cursors that start-up loads from "/cursors/cursors", and under "/ui" the
/// sample window's nine-slice frame, its icon and the font "sample".
void writeDataPack(const fs::path& out)
{
    PackWriter pack;
    pack.folder("cursors");
    pack.file("cursors.qvml", cursor_files::description());
    pack.file("arrow.png", cursor_files::arrowPng());

    pack.folder("ui");
    // 16 x 16 with borders of 4: gold corners, bronze edges, a dark slate centre.
    pack.file("frame.png", pngPicture(16, [](int x, int y) -> std::optional<Rgb> {
                  const bool insideX = x >= 4 && x < 12, insideY = y >= 4 && y < 12;
                  if (!insideX && !insideY)
                      return Rgb{200, 160, 60};
                  if (!insideX || !insideY)
                      return Rgb{140, 110, 40};
                  return Rgb{30, 35, 48};
              }));
    pack.file("icon.png", pngPicture(32, [](int x, int y) -> std::optional<Rgb> {
                  return inCircle(x, y, 16, 16, 12) ? std::optional<Rgb>(Rgb{255, 204, 0}) : std::nullopt;
              }));
    const std::vector<uint8_t> glyphs = FontWriter::glyphSheetPng();
    pack.file("sample-glyphs.png", std::string(glyphs.begin(), glyphs.end()));
    pack.file("sample.qvfont", FontWriter::description("sample", "sample-glyphs", 8, {"spacing: 1 0"}));
    pack.save((out / "Velmora.bin").string());
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <modules source folder> <output folder>\n", argv[0]);
        return 2;
    }
    try {
        const fs::path source = argv[1];
        const fs::path out = argv[2];
        if (!fs::is_directory(source))
            throw std::runtime_error("no modules folder at '" + source.string() + "'");
        fs::create_directories(out);
        writeThings(out);
        writeDataPack(out);
        writeModules(source, out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_sample: %s\n", e.what());
        return 1;
    }
    return 0;
}
