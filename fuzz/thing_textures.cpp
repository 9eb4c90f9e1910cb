// The pictures made of thing types read from arbitrary bytes (already descrambled): every phase of
// every group composed into its cells, trimmed and packed, the outfit composites with addon rows and
// the exported look, over a small sprite file with the mask colours. No graphics device: the phase
// pictures and frame lists are made on the CPU only. What must hold beyond "no crash": every packed
// frame lies inside its phase's picture.
#include "client/draw/OutfitComposites.h"
#include "client/draw/PictureExports.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/world/Outfit.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/image/Image.h"
#include "framework/resources/FileStream.h"
#include "support/SprWriter.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

/// Types per category and phases per group that one input may ask for, so that an input stays quick.
constexpr int kTypesPerCategory = 16;
constexpr int kPhasesPerGroup = 4;

std::vector<uint8_t> stripes(const std::vector<SprWriter::Rgb>& colors)
{
    std::vector<uint8_t> rgba(32 * 32 * 4, 0);
    for (int y = 0; y < 32; ++y)
        for (int x = (y % 3); x < 32; ++x) {
            const SprWriter::Rgb& color = colors[size_t(y) * colors.size() / 32];
            uint8_t* p = &rgba[size_t(y * 32 + x) * 4];
            p[0] = color[0], p[1] = color[1], p[2] = color[2], p[3] = 255;
        }
    return rgba;
}

void loadSprites()
{
    SprWriter spr;
    spr.picture(stripes({{200, 100, 50}}));
    spr.picture(stripes({{255, 255, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}}));
    spr.empty();
    spr.picture(stripes({{255, 255, 1}, {9, 9, 9}}));
    g_sprites.loadSpr(std::make_shared<FileStream>("fuzz.spr", spr.bytes()), "fuzz.spr");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    static const bool initialised = [] {
        g_things.init();
        loadSprites();
        return true;
    }();
    (void)initialised;

    const auto fin = std::make_shared<FileStream>("fuzz.dat", std::string(reinterpret_cast<const char*>(data), size));
    if (!g_things.loadDat(fin, "fuzz.dat"))
        return 0;

    const OutfitColors colors{getOutfitColor(94), Color::white, Color(0.5f, 0.25f, 1.0f), Color::black};
    for (int category = 0; category < ThingLastCategory; ++category) {
        int made = 0;
        for (const ThingTypePtr& entry : g_things.getThingTypes(ThingCategory(category))) {
            const ThingType& type = *entry;
            if (type.isNull())
                continue;
            if (++made > kTypesPerCategory)
                break;
            for (int group = 0; group < FrameGroupCount; ++group) {
                const auto groupType = FrameGroupType(group);
                const int phases = std::min(type.getAnimationPhases(groupType), kPhasesPerGroup);
                for (int phase = 0; phase < phases; ++phase) {
                    const auto image = ThingTypeTextures::buildTextureImage(type, phase, groupType, true);
                    if (!image)
                        continue;
                    const Rect bounds(0, 0, image->getWidth(), image->getHeight());
                    for (int frame = 0;; ++frame) {
                        const auto* found = ThingTypeTextures::findFrame(type, phase, groupType, frame);
                        if (!found)
                            break;
                        if (found->rect.isValid() &&
                            (!bounds.contains(found->rect.topLeft()) || !bounds.contains(found->rect.bottomRight())))
                            std::abort();
                    }
                    ThingTypeTextures::getExactSize(type, 0, 0, 0, 0, phase, groupType);
                    getOutfitCompositeImage(type, groupType, 0, 3, 0, phase, colors);
                }
            }
            getOutfitImage(type, 0, 94, -3, 200);
        }
    }
    return 0;
}
