// The thing-type reader on arbitrary bytes (already descrambled), then every query a loaded type
// answers. Loader errors are logged to standard output; run with -close_fd_mask=1 to keep it quiet.
#include "client/world/ThingTypeManager.h"

#include "framework/resources/FileStream.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

// Feeds the input to the global thing manager as a .dat stream, then walks each category and
// queries the non-null types in it. The result of the load is ignored, so the queries also run
// over whatever a refused file leaves behind. Within each frame group, the sprite list and the
// animator are checked against the group's own dimensions and phase count, and a mismatch aborts
// so the fuzzer records it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    // A function-local static runs its initialiser once per process, so later inputs load into the
    // same manager.
    static const bool initialised = [] {
        g_things.init();
        return true;
    }();
    (void)initialised;

    const auto fin = std::make_shared<FileStream>("fuzz.dat", std::string(reinterpret_cast<const char*>(data), size));
    g_things.loadDat(fin, "fuzz.dat");

    for (int category = 0; category < ThingLastCategory; ++category) {
        for (const ThingTypePtr& type : g_things.getThingTypes(ThingCategory(category))) {
            if (type->isNull())
                continue;
            for (int group = 0; group < FrameGroupCount; ++group) {
                const auto groupType = FrameGroupType(group);
                const SpriteIds& sprites = type->getSprites(groupType);
                const int phases = type->getAnimationPhases(groupType);
                // Each argument is a count minus one, the far corner of the group: width 2 and 3
                // phases with all else 1 asks for (1, 0, 0, 0, 0, 0, 2).
                const int last = type->getSpriteIndex(
                    type->getWidth(groupType) - 1, type->getHeight(groupType) - 1, type->getLayers(groupType) - 1,
                    type->getNumPatternX(groupType) - 1, type->getNumPatternY(groupType) - 1,
                    type->getNumPatternZ(groupType) - 1, phases - 1, groupType);
                // Every frame a group describes has its sprite id.
                if (!sprites.empty() && (last < 0 || std::size_t(last) >= sprites.size()))
                    std::abort();
                if (const AnimatorPtr animator = type->getAnimator(groupType)) {
                    const int phase = animator->getPhase();
                    // With 2 phases only 0 and 1 pass.
                    if (phase < 0 || phase >= phases)
                        std::abort();
                    animator->getPhaseAt(animator->getTotalDuration() / 2);
                    animator->getPhaseAtClock(animator->getTotalDuration());
                }
            }
            type->getMarketData();
            type->getLight();
        }
    }
    return 0;
}
