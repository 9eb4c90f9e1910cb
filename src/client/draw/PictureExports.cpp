/*
 * Turns frames of thing types into PNG files: the sprites or single frames of one type, or contact
 * sheets of many creature looks. `exportImage` picks a frame group and lays out its tiles or
 * frames through a `FrameComposer`, except for the look layout, which goes through
 * `getOutfitImage`. `exportOutfitSheet` uses the same function for each selected creature, shrinks
 * or enlarges the result to the box, and works out the number of sheets once it knows which looks
 * have a picture. Nothing is kept between calls. Exceptions from saving pass out of `exportImage`
 * but end in `exportOutfitSheet`.
 */
#include "client/draw/PictureExports.h"

#include "client/draw/FrameComposer.h"
#include "client/draw/OutfitComposites.h"
#include "client/world/Outfit.h"
#include "client/world/ThingType.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "framework/image/Image.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/cast.h"
#include "framework/util/string.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fmt/format.h>
#include <vector>

namespace {

constexpr int kTile = FrameComposer::kTileSize;

// Contact sheets: 8 x 46 cells of 72 x 88 pixels after an 8-pixel margin; each cell holds a 64 x 64
// box for the look and its id below.
constexpr int kSheetColumns = 8;
constexpr int kSheetRows = 46;
// 8 * 46 = 368 looks; the 369th opens a second sheet.
constexpr int kLooksPerSheet = kSheetColumns * kSheetRows;
// Eight cells and the left margin: 8 * 72 + 8 = 584. The number is written out, so it has to
// change together with the columns, the cell width or the margin.
constexpr int kSheetWidth = 584;
constexpr int kCellWidth = 72;
// The box takes 64 pixels and the number the rows 66 to 75, which leaves 12 free before the next
// cell.
constexpr int kCellHeight = 88;
constexpr int kMargin = 8;
constexpr int kBox = 64;

/// Digits of 3 x 5 cells, one row each, bit 2 the leftmost cell.
constexpr uint8_t kDigitRows[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 2, 2}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

/// A picture as large as one frame of the group.
std::shared_ptr<Image> framePicture(const FrameGroup& group)
{
    return std::make_shared<Image>(Size(group.size.width() * kTile, group.size.height() * kTile));
}

void fill(Image& image, const uint8_t (&rgba)[4])
{
    uint8_t* pixels = image.getPixelData();
    // Testing `at + 4` keeps the last copy inside the buffer and makes an empty picture a no-op.
    for (size_t at = 0; at + 4 <= image.getPixels().size(); at += 4)
        std::memcpy(pixels + at, rgba, 4);
}

/// Nearest-neighbour scaling into a box of `box` pixels a side, keeping the proportions.
std::shared_ptr<Image> fitIntoBox(const Image& image, int box)
{
    // The smaller ratio decides, so the longer side fills the box. A 128 x 64 picture gets factor
    // 0.5 and becomes 64 x 32; a 32 x 32 one gets factor 2 and is enlarged.
    const double factor = std::min(double(box) / image.getWidth(), double(box) / image.getHeight());
    // At least one pixel a side, since a very long and thin picture would otherwise round to zero.
    const int width = std::max(1, int(std::lround(image.getWidth() * factor)));
    const int height = std::max(1, int(std::lround(image.getHeight() * factor)));
    auto scaled = std::make_shared<Image>(Size(width, height));
    for (int y = 0; y < height; ++y) {
        // Each target row looks up its source row: with factor 0.5, row 31 reads row 62. The bound
        // keeps the index inside the picture whatever the division rounds to.
        const int sy = std::min(int(y / factor), image.getHeight() - 1);
        for (int x = 0; x < width; ++x) {
            const int sx = std::min(int(x / factor), image.getWidth() - 1);
            std::memcpy(scaled->getPixelData() + (size_t(y) * width + x) * 4,
                        image.getPixels().data() + (size_t(sy) * image.getWidth() + sx) * 4, 4);
        }
    }
    return scaled;
}

// Draws the number in opaque white, centred below a 64-pixel box that starts at `x`. Each cell of
// a digit becomes a 2 x 2 block, so a digit is 6 x 10 pixels. The number must not be negative: a
// minus sign would index outside `kDigitRows`.
void drawNumber(Image& sheet, int number, int x, int y)
{
    const std::string digits = std::to_string(number);
    // Digits advance by 7 pixels but the last needs no gap, so n digits take 7n - 1 and the
    // 64-pixel box gives (65 - 7n) / 2. For three digits that is 22 pixels on the left, 20 of text
    // and 22 on the right.
    int left = x + (65 - int(digits.size()) * 7) / 2;
    for (const char digit : digits) {
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 3; ++column) {
                // Column 0 tests bit 2 and column 2 tests bit 0, so a row value of 6 sets the left
                // and middle cells.
                if (!(kDigitRows[digit - '0'][row] >> (2 - column) & 1))
                    continue;
                for (int py = 0; py < 2; ++py) {
                    for (int px = 0; px < 2; ++px) {
                        const int tx = left + column * 2 + px, ty = y + row * 2 + py;
                        // Pixels outside the sheet are dropped, which keeps the write inside the
                        // buffer.
                        if (tx >= 0 && ty >= 0 && tx < sheet.getWidth() && ty < sheet.getHeight())
                            std::memset(sheet.getPixelData() + (size_t(ty) * sheet.getWidth() + tx) * 4, 255, 4);
                    }
                }
            }
        }
        left += 7;
    }
}

/// The creature ids a sheet shows, ascending and each once.
std::vector<int> selectLooks(const std::string& ids)
{
    const std::vector<ThingTypePtr>& creatures = g_things.getThingTypes(ThingCategoryCreature);
    std::vector<int> selected;
    // Starts at id 0 without checking the types; null entries are dropped by the filter at the
    // end.
    if (ids.empty()) {
        for (size_t id = 0; id < creatures.size(); ++id)
            selected.push_back(int(id));
    } else {
        for (std::string piece : stdext::split(ids, ",")) {
            stdext::trim(piece);
            // The default of -1 lies outside the accepted range, so a piece that yields it is
            // skipped and the rest of the list still counts.
            const int id = stdext::unsafe_cast<int>(piece, -1);
            if (id >= 1 && id <= 65535 && size_t(id) < creatures.size())
                selected.push_back(id);
        }
        // `unique` only removes equal neighbours, so the sort has to come first: "7, 3, 7" becomes
        // 3, 7.
        std::sort(selected.begin(), selected.end());
        selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    }
    // Runs for both ways of selecting. Indexing is in range because every id was kept below the
    // number of creatures.
    std::erase_if(selected, [&](int id) {
        const ThingTypePtr& type = creatures[size_t(id)];
        return !type || type->isNull();
    });
    return selected;
}

} // namespace

std::shared_ptr<Image> getOutfitImage(const ThingType& type, int head, int body, int legs, int feet)
{
    const FrameGroup* group = type.isNull() ? nullptr : type.groupOrFallback(FrameGroupIdle);
    if (!group || group->spriteIds.empty())
        return nullptr;
    const OutfitColors colors{getOutfitColor(head), getOutfitColor(body), getOutfitColor(legs), getOutfitColor(feet)};
    // Passes the type of the group found, which may differ from the idle one asked for. Four
    // pattern columns give column 2, a single one gives 0, and `~0u` sets every addon bit.
    return getOutfitCompositeImage(type, group->type, std::min(group->patternX - 1, 2), ~0u, 0, 0, colors);
}

int exportImage(const ThingType& type, const std::string& path, int kind, int head, int body, int legs, int feet)
{
    // Only kind 1 asks for the moving group; the fallback may answer with another, so the code
    // below reads sizes and counts from `group` alone.
    const FrameGroup* group =
        type.isNull() ? nullptr : type.groupOrFallback(kind == 1 ? FrameGroupMoving : FrameGroupIdle);
    if (!group || group->spriteIds.empty())
        return 0;
    const FrameComposer composer(type, *group);
    const int width = group->size.width(), height = group->size.height();

    switch (kind) {
    case 0: {
        // Columns: layer, then pattern x; rows: pattern z, phase, pattern y; tiles from the cell's
        // bottom-right corner as everywhere.
        Image sheet(Size(group->layers * group->patternX * width * kTile,
                         group->patternY * group->phases * group->patternZ * height * kTile));
        for (int l = 0; l < group->layers; ++l)
            for (int z = 0; z < group->patternZ; ++z)
                for (int p = 0; p < group->phases; ++p)
                    for (int y = 0; y < group->patternY; ++y)
                        for (int x = 0; x < group->patternX; ++x)
                            for (int h = 0; h < height; ++h)
                                for (int w = 0; w < width; ++w) {
                                    // Tile 0 is the rightmost and lowest of its cell, hence the
                                    // subtraction. With frames 2 tiles wide and 4 x patterns,
                                    // layer 1 at x 0 is cell 4: w 0 lands in tile column (4 + 1) *
                                    // 2 - 0 - 1 = 9 and w 1 in column 8.
                                    const Point at(
                                        ((group->patternX * l + x + 1) * width - w - 1) * kTile,
                                        (((group->phases * z + p) * group->patternY + y + 1) * height - h - 1) * kTile);
                                    if (const auto sprite = composer.tileSprite(w, h, l, x, y, z, p))
                                        sheet.blit(at, sprite);
                                }
        sheet.savePNG(path);
        return 1;
    }
    case 1:
    case 2: {
        const std::string folder = kind == 1 ? "outfits_animated" : "outfits_idle";
        g_resources.makeDir(folder);
        g_resources.makeDir(fmt::format("{}/{}", folder, type.getId()));
        // The idle export stops after the first phase, and a group without phases writes nothing.
        const int phases = kind == 1 ? group->phases : std::min(group->phases, 1);
        int written = 0;
        for (int z = 0; z < group->patternZ; ++z)
            for (int y = 0; y < group->patternY; ++y)
                for (int x = 0; x < group->patternX; ++x)
                    for (int l = 0; l < group->layers; ++l)
                        for (int p = 0; p < phases; ++p) {
                            const auto picture = framePicture(*group);
                            composer.blitFrame(*picture, Point(0, 0), l, x, y, z, p);
                            // Numbers in the name start at 1, in the order phase, z, y, x. Phase
                            // 0, z 0, y 1, x 2 of layer 1 becomes "1_1_2_3_template.png".
                            const std::string name = fmt::format("{}/{}/{}_{}_{}_{}{}.png", folder, type.getId(), p + 1,
                                                                 z + 1, y + 1, x + 1, l == 1 ? "_template" : "");
                            picture->savePNG(name);
                            ++written;
                        }
        return written;
    }
    case 3: {
        g_resources.makeDir("items");
        const auto picture = framePicture(*group);
        // Layers share one picture and go in ascending order, so later ones cover earlier ones.
        for (int l = 0; l < group->layers; ++l)
            composer.blitFrame(*picture, Point(0, 0), l, 0, 0, 0, 0);
        picture->savePNG(fmt::format("items/{}.png", path));
        return 1;
    }
    // The four colour indexes matter to this kind only.
    case 4: {
        const auto picture = getOutfitImage(type, head, body, legs, feet);
        if (!picture)
            return 0;
        picture->savePNG(path);
        return 1;
    }
    default:
        return 0;
    }
}

int exportOutfitSheet(const std::string& folder, const std::string& ids, int head, int body, int legs, int feet)
{
    // Covers the whole export: a failure on a later sheet also answers 0, although the sheets
    // saved before it remain.
    try {
        // The id travels with the picture because looks without one are skipped, so a position in
        // `looks` says nothing about the id.
        struct Look
        {
            int id;
            std::shared_ptr<Image> picture;
        };
        std::vector<Look> looks;
        for (const int id : selectLooks(ids)) {
            const ThingTypePtr& type = g_things.getThingTypes(ThingCategoryCreature)[size_t(id)];
            if (const auto picture = getOutfitImage(*type, head, body, legs, feet))
                looks.push_back({id, fitIntoBox(*picture, kBox)});
        }
        if (looks.empty())
            return 0;

        const std::string directory = folder.empty() ? "/outfit_sheets" : fmt::format("/{}/outfit_sheets", folder);
        g_resources.makeDir(directory);
        // Rounds up: 368 looks need one sheet, 369 need (369 + 367) / 368 = 2.
        const int sheets = (int(looks.size()) + kLooksPerSheet - 1) / kLooksPerSheet;
        for (int sheetIndex = 0; sheetIndex < sheets; ++sheetIndex) {
            const int first = sheetIndex * kLooksPerSheet;
            const int count = std::min(kLooksPerSheet, int(looks.size()) - first);
            // The height follows the rows in use: 10 looks take 2 rows, 2 * 88 + 8 = 184 pixels.
            Image sheet(Size(kSheetWidth, (count + kSheetColumns - 1) / kSheetColumns * kCellHeight + kMargin));
            fill(sheet, {64, 64, 64, 255});
            for (int k = 0; k < count; ++k) {
                const Look& look = looks[size_t(first + k)];
                // Fills row by row: k = 9 is column 1 of row 1, at (80, 96).
                const Point cell(k % kSheetColumns * kCellWidth + kMargin, k / kSheetColumns * kCellHeight + kMargin);
                // Centres the look in its box; a 64 x 32 picture moves down by 16 pixels.
                sheet.blit(cell + Point((kBox - look.picture->getWidth()) / 2, (kBox - look.picture->getHeight()) / 2),
                           look.picture);
                drawNumber(sheet, look.id, cell.x, cell.y + 66);
            }
            sheet.savePNG(fmt::format("{}/outfit_sheet_{}.png", directory, sheetIndex + 1));
        }
        return int(looks.size());
    } catch (const std::exception& e) {
        g_logger.error("Failed to export outfit sheet: {}", e.what());
        return 0;
    }
}
