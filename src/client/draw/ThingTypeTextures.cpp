/*
 * Builds, on demand, the texture of one phase of a thing type together with the list saying where
 * each frame lies in it. `buildPhase` has `buildTextureImage` compose the frames untrimmed in a
 * scratch grid, cut them to their visible pixels, pack them and record the frame list, then puts
 * the picture in the shared sprite atlas or in a texture of its own. The results live in draw data
 * that `of` attaches to the type, so later draws find them there. The frame numbering must stay
 * the same in the strides set by `of` and in the composing loop. The shared atlas is emptied when
 * the loaded types or sprites change.
 */
#include "client/draw/ThingTypeTextures.h"

#include "client/draw/FrameComposer.h"
#include "client/draw/FramePacking.h"
#include "client/world/SpriteManager.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Logger.h"
#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Texture.h"
#include "framework/image/Image.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kTile = FrameComposer::kTileSize;

/// The colour each mask slot is cut from in the second layer.
const Color kMaskColors[ThingTypeTextures::kMaskedSlots] = {
    Color::white, Color(255, 0, 0), Color(0, 255, 0), Color(0, 0, 255), Color(255, 255, 0),
};

/// The phase's frames in their cells of a scratch picture: frame f lies at column f mod perRow and
/// row f / perRow, each cell as large as the untrimmed frame.
struct ScratchLayout
{
    // Counts every frame of the phase, including those that do not fit the scratch picture.
    int frames = 0;
    int cellWidth = 0; ///< pixels
    int cellHeight = 0;
    // Zero when the scratch picture is narrower than one cell.
    int perRow = 0;
    Size size; ///< pixels

    Point cell(int frame) const { return {frame % perRow * cellWidth, frame / perRow * cellHeight}; }
    /// Cells past the scratch picture get nothing; only phases of huge creatures have them.
    bool fits(int frame) const
    {
        // `cell` divides by `perRow`, so this test has to come before it.
        if (perRow == 0)
            return false;
        const Point at = cell(frame);
        return at.x + cellWidth <= size.width() && at.y + cellHeight <= size.height();
    }
};

// Keeps groups away from `layoutOf`, which divides by the width, and from phases without a single
// frame. The phase count is not looked at here, since the caller has already checked its phase
// against it.
bool hasEmptySize(const FrameGroup& group)
{
    return group.size.width() < 1 || group.size.height() < 1 || group.layers < 1 || group.patternX < 1 ||
           group.patternY < 1 || group.patternZ < 1;
}

// Chooses the scratch picture's size and the grid in it. The rounded tile counts only go into the
// choice of that size; cells are laid out at the frame's real size.
ScratchLayout layoutOf(const FrameGroup& group, int slots)
{
    ScratchLayout layout;
    layout.frames = group.patternX * slots * group.patternY * group.patternZ;
    const int width = group.size.width(), height = group.size.height();
    const int cellWidth = framepacking::powerOfTwoAtLeast(width);
    const int cellHeight = height < 2 ? 1 : framepacking::powerOfTwoAtLeast(height);
    // The cast comes first so that the whole product is computed in 64 bits.
    const Size tiles =
        framepacking::scratchTiles(cellWidth, cellHeight, (long long)cellWidth * cellHeight * layout.frames);
    layout.cellWidth = width * kTile;
    layout.cellHeight = height * kTile;
    // Whole cells only: a picture 8 tiles wide holds 2 frames of 3 tiles and leaves the rest of
    // the row unused.
    layout.perRow = tiles.width() / width;
    layout.size = Size(tiles.width() * kTile, tiles.height() * kTile);
    return layout;
}

/// The bounding box of the pixels with alpha in a cell, in scratch coordinates; for an empty cell the
/// inverted rectangle from its bottom-right to its top-left corner.
Rect visibleBox(const Image& scratch, const Point& cell, int width, int height)
{
    // Starts inverted, so a cell without a visible pixel yields an invalid rectangle: for a 32 x
    // 32 cell at (0, 0) it runs from (31, 31) to (0, 0).
    int left = cell.x + width - 1, top = cell.y + height - 1, right = cell.x, bottom = cell.y;
    const int stride = scratch.getWidth() * 4;
    const uint8_t* pixels = scratch.getPixels().data();
    bool any = false;
    for (int y = cell.y; y < cell.y + height; ++y) {
        const uint8_t* row = pixels + size_t(y) * stride;
        for (int x = cell.x; x < cell.x + width; ++x) {
            // The fourth byte is alpha; even the faintest nonzero value counts as visible.
            if (row[size_t(x) * 4 + 3] == 0)
                continue;
            left = any ? std::min(left, x) : x;
            right = any ? std::max(right, x) : x;
            top = any ? std::min(top, y) : y;
            bottom = any ? std::max(bottom, y) : y;
            any = true;
        }
    }
    return Rect(Point(left, top), Point(right, bottom));
}

} // namespace

// Answers the type's draw data, making it on the first call. The group's counts are copied in so
// that a draw can compute a frame's index from them. The type owns the data, and the reference
// lasts only as long as the type keeps it.
ThingTypeTextures& ThingTypeTextures::of(const ThingType& type)
{
    // The cast is unchecked: whatever is attached as draw data must be a `ThingTypeTextures`.
    if (auto* existing = static_cast<ThingTypeTextures*>(type.getDrawData()))
        return *existing;
    auto made = std::make_unique<ThingTypeTextures>();
    for (int slot = 0; slot < FrameGroupCount; ++slot) {
        const FrameGroup* group = type.getFrameGroup(FrameGroupType(slot));
        if (!group)
            continue;
        GroupPhases& phases = made->m_groups[size_t(slot)];
        phases.phaseCount = uint32_t(std::max(group->phases, 0));
        // Holds one entry fewer than there are phases: 3 phases give 2. Raising the count to at
        // least 1 keeps the unsigned subtraction from wrapping when there are none.
        phases.later.resize(std::max<size_t>(phases.phaseCount, 1) - 1);
        phases.yStep = uint32_t(std::max(group->patternX, 0));
        phases.patternY = uint32_t(std::max(group->patternY, 0));
        phases.patternZ = uint32_t(std::max(group->patternZ, 0));
        phases.layerSlots = uint32_t(layerSlots(type, *group));
        // Steps between neighbouring frames along z and layer slots. With 4 x, 3 y and 2 z
        // patterns, y steps by 4, z by 12 and the layer slot by 24, matching the frame number in
        // `buildTextureImage`.
        phases.zStep = phases.yStep * phases.patternY;
        phases.layerStep = phases.zStep * phases.patternZ;
    }
    // Taken before the move, which hands over the pointer but leaves the object where it is.
    ThingTypeTextures& textures = *made;
    type.setDrawData(std::move(made));
    return textures;
}

// Goes by the group's own type, so a group reached through the fallback finds its own phases and
// not those of the one asked for. Callers test the answer for null.
ThingTypeTextures::Phase* ThingTypeTextures::phaseOf(const FrameGroup& group, int phase)
{
    return m_groups[size_t(group.type)].phaseAt(phase);
}

// Only creatures with two or more layers get a slot for the outfit and one for each mask. Other
// types have their layers merged, so a frame exists once per pattern.
int ThingTypeTextures::layerSlots(const ThingType& type, const FrameGroup& group)
{
    return type.getCategory() == ThingCategoryCreature && group.layers >= 2 ? kMaskedSlots : 1;
}

// Category from bit 56, group from 48, id from 32, phase from 16; the low 16 bits stay zero. The
// phase is cut to 16 bits so it can't spill into the id. With category and group 0, id 100 and
// phase 2 give 0x6400020000.
uint64_t ThingTypeTextures::atlasKey(const ThingType& type, const FrameGroup& group, int phase)
{
    return uint64_t(type.getCategory()) << 56 | uint64_t(group.type) << 48 | uint64_t(type.getId()) << 32 |
           uint64_t(uint16_t(phase)) << 16;
}

uint8_t ThingTypeTextures::atlasGroup(const ThingType& type)
{
    // The first matching flag wins, so an item that is both ground and on top counts as ground.
    // `buildPhase` asks only for types without mask slots.
    switch (type.getCategory()) {
    case ThingCategoryItem:
        if (type.isGround())
            return 3;
        if (type.isGroundBorder())
            return 4;
        if (type.isOnBottom())
            return 5;
        if (type.isOnTop())
            return 6;
        return 7;
    case ThingCategoryCreature:
        return 8;
    case ThingCategoryEffect:
    case ThingCategoryMissile:
        return 10;
    default:
        return 0;
    }
}

void ThingTypeTextures::reportSpritePastFile(const ThingType& type, uint32_t id)
{
    ThingTypeTextures& self = of(type);
    // The flag sits in the type's draw data, so a type with many such sprites logs one line, not
    // one per tile.
    if (self.m_reportedSpritePastFile)
        return;
    self.m_reportedSpritePastFile = true;
    g_logger.error("Thing type {} of category {} names sprite {}, past the {} sprites of the sprite file; its tiles "
                   "stay empty",
                   type.getId(), int(type.getCategory()), id, g_sprites.getSpritesCount());
}

// Composes one phase and answers its packed picture. With `computeRects` the frames are trimmed
// and packed anew and the list is stored in the phase. Without it the stored list is used, so the
// pixels land where draws already expect them; if that list has another length, a fresh one serves
// this picture but is not stored. Null for the null type, a phase outside the group or a group of
// empty size.
std::shared_ptr<Image> ThingTypeTextures::buildTextureImage(const ThingType& type, int phase, FrameGroupType groupType,
                                                            bool computeRects)
{
    const FrameGroup* group = type.isNull() ? nullptr : type.groupOrFallback(groupType);
    if (!group || phase < 0 || phase >= group->phases)
        return nullptr;
    ThingTypeTextures& self = of(type);
    if (hasEmptySize(*group)) {
        if (!self.m_reportedEmptyGroup) {
            self.m_reportedEmptyGroup = true;
            g_logger.warning("Thing type {} of category {} has a frame group without size, patterns or layers; it "
                             "is not drawn",
                             type.getId(), int(type.getCategory()));
        }
        return nullptr;
    }

    const int slots = layerSlots(type, *group);
    const ScratchLayout layout = layoutOf(*group, slots);
    auto scratch = std::make_shared<Image>(layout.size);
    const FrameComposer composer(type, *group);
    bool oversized = false;
    for (int z = 0; z < group->patternZ; ++z) {
        for (int y = 0; y < group->patternY; ++y) {
            for (int x = 0; x < group->patternX; ++x) {
                // Masked outfits: the outfit in slot 0, then each mask cut from layer 1. Other types
                // draw all their layers over each other in slot 0.
                const int passes = slots == kMaskedSlots ? kMaskedSlots : group->layers;
                for (int u = 0; u < passes; ++u) {
                    const int slot = slots == kMaskedSlots ? u : 0;
                    // Slot 0 takes layer 0 and every later slot takes layer 1, each time with
                    // another mask colour.
                    const int layer = slots == kMaskedSlots ? std::min(u, 1) : u;
                    // With 4 x, 3 y and 2 z patterns, slot 1, z 0, y 2, x 3 is ((1 * 2 + 0) * 3 +
                    // 2) * 4 + 3 = 35, the same as 24 + 8 + 3 by the strides from `of`.
                    const int frame = ((slot * group->patternZ + z) * group->patternY + y) * group->patternX + x;
                    if (!layout.fits(frame)) {
                        oversized = true;
                        continue;
                    }
                    // Slot 0 is blitted without a mask, so the white entry is not read here.
                    const Color* mask = slot > 0 ? &kMaskColors[slot] : nullptr;
                    composer.blitFrame(*scratch, layout.cell(frame), layer, x, y, z, phase, mask);
                }
            }
        }
    }
    if (oversized && !self.m_reportedOversizedPhase) {
        self.m_reportedOversizedPhase = true;
        g_logger.warning("Thing type {} of category {} has more frames per phase than a {}x{} picture holds; the "
                         "frames past it are not drawn",
                         type.getId(), int(type.getCategory()), layout.size.width(), layout.size.height());
    }

    Phase* stored = self.phaseOf(*group, phase);
    FrameList computed;
    const FrameList* frames = stored && !computeRects ? &stored->frames : nullptr;
    if (!frames || frames->size() != size_t(layout.frames)) {
        // Frames that did not fit keep this invalid rectangle, so they still have a place in the
        // list and later numbers do not shift.
        std::vector<Rect> boxes(size_t(layout.frames), Rect(Point(0, 0), Point(-1, -1)));
        computed.resize(size_t(layout.frames));
        for (int f = 0; f < layout.frames; ++f) {
            if (!layout.fits(f))
                continue;
            const Point cell = layout.cell(f);
            boxes[size_t(f)] = visibleBox(*scratch, cell, layout.cellWidth, layout.cellHeight);
            // How much was cut off at the left and top. A cell at (64, 0) whose visible box starts
            // at (70, 5) gives (6, 5), which drawing adds back to the position.
            computed[size_t(f)].offset = boxes[size_t(f)].topLeft() - cell;
        }
        // The answer is read back by frame number, so it has to keep the order of `boxes`.
        const std::vector<Rect> packed = framepacking::packRects(boxes, slots == kMaskedSlots ? 8 : 2);
        for (int f = 0; f < layout.frames; ++f)
            computed[size_t(f)].rect = packed[size_t(f)];
        frames = &computed;
    }

    // `right` and `bottom` are inclusive: adding 1 gives the size, adding 2 leaves an empty column
    // and row, as scaled drawing reads one pixel past a frame's edge. A frame ending at 31 needs
    // 33 pixels. A phase with nothing visible still gets a 1 x 1 picture.
    int width = 1, height = 1;
    for (const Frame& frame : *frames) {
        if (frame.rect.isValid()) {
            width = std::max(width, frame.rect.right() + 2);
            height = std::max(height, frame.rect.bottom() + 2);
        }
    }
    auto image = std::make_shared<Image>(Size(width, height));
    const int scratchStride = scratch->getWidth() * 4, imageStride = width * 4;
    for (int f = 0; f < layout.frames; ++f) {
        const Frame& frame = (*frames)[size_t(f)];
        if (!frame.rect.isValid() || !layout.fits(f))
            continue;
        // Rows are copied one by one because the scratch picture and the packed one have different
        // strides.
        const Point from = layout.cell(f) + frame.offset;
        for (int row = 0; row < frame.rect.height(); ++row) {
            std::memcpy(image->getPixelData() + size_t(frame.rect.top() + row) * imageStride +
                            size_t(frame.rect.left()) * 4,
                        scratch->getPixelData() + size_t(from.y + row) * scratchStride + size_t(from.x) * 4,
                        size_t(frame.rect.width()) * 4);
        }
    }
    // Comes last because `frames` points at `computed` until the copying is done; moving it
    // earlier would empty the list being read.
    if (computeRects && stored)
        stored->frames = std::move(computed);
    return image;
}

const TexturePtr& ThingTypeTextures::getTexture(const ThingType& type, int phase, FrameGroupType groupType)
{
    // Static, so that the reference answered when there is no texture stays valid.
    static const TexturePtr kNone;
    const FrameGroup* group = type.isNull() ? nullptr : type.groupOrFallback(groupType);
    const Phase* built = group ? getPhase(type, *group, phase) : nullptr;
    return built ? built->texture : kNone;
}

// Type generation in the upper 32 bits, sprite generation in the lower, so a reload of either
// changes the value.
uint64_t ThingTypeTextures::typesGeneration()
{
    return (uint64_t(g_things.getGeneration()) << 32) | g_sprites.getGeneration();
}

TextureAtlas* ThingTypeTextures::spriteAtlasOfTheseTypes()
{
    TextureAtlas* atlas = g_atlases.getSpriteAtlas();
    // A phase of a type loaded before has the key of today's: its picture would stand for today's.
    static uint64_t filledFor = 0;
    const uint64_t generation = typesGeneration();
    // The first fill only records the generation, since nothing older can be in the atlas. While
    // there is no atlas the record stays as it was, so a change is still noticed once one exists.
    if (atlas && generation != filledFor) {
        if (filledFor != 0)
            atlas->clear();
        filledFor = generation;
    }
    return atlas;
}

// Answers the phase with its texture, building it if needed. Null for the null type, without
// loaded sprites or a graphics device, for a phase outside the group or when no picture could be
// made. A failure is not remembered, so the next call tries again.
const ThingTypeTextures::Phase* ThingTypeTextures::buildPhase(const ThingType& type, const FrameGroup& group, int phase)
{
    if (type.isNull() || !g_sprites.isLoaded())
        return nullptr;
    Phase* cached = of(type).phaseOf(group, phase);
    if (!cached)
        return nullptr;
    if (cached->texture)
        return cached;
    // Without a graphics device (a start-up without a window) only the frame list is made, so that
    // sizes are still known.
    if (!g_graphics.isInitialized() && !cached->frames.empty())
        return nullptr;

    // Also fills `cached->frames`, which stays filled when the function then answers null for lack
    // of a graphics device.
    const std::shared_ptr<Image> image = buildTextureImage(type, phase, group.type, true);
    if (!image || !g_graphics.isInitialized())
        return nullptr;

    // A deferred texture rebuilds its pixels from the sprites whenever the device needs them, as long
    // as its type lives.
    const std::weak_ptr<const LuaObject> weakType = type.weak_from_this();
    // Copied by value because the rebuild may run long after this call, when the reference to the
    // group may no longer hold.
    const FrameGroupType builtGroup = group.type;
    auto lazyTexture = [&] {
        return std::make_shared<Texture>(
            image->getSize(),
            [weakType, phase, builtGroup]() -> std::shared_ptr<Image> {
                // Holds the type alive during the rebuild. Passing false keeps the stored
                // rectangles, which draws and the atlas region rely on.
                const auto owner = std::static_pointer_cast<const ThingType>(weakType.lock());
                return owner ? buildTextureImage(*owner, phase, builtGroup, false) : nullptr;
            },
            false);
    };

    TexturePtr texture;
    if (layerSlots(type, group) == kMaskedSlots) {
        // Masks are drawn with their own tints, one pass each: they stay out of the shared atlas.
        texture = lazyTexture();
    } else if (TextureAtlas* atlas = spriteAtlasOfTheseTypes();
               const AtlasRegion* region =
                   atlas ? atlas->addImage(atlasKey(type, group, phase), image, false, atlasGroup(type)) : nullptr) {
        texture = lazyTexture();
        // The texture refers to the region through a handle, since the atlas can be emptied while
        // the texture lives on.
        texture->setAtlasRegion(atlas->handleFor(region));
    } else {
        // Reached without an atlas or when `addImage` answered null; the texture is then made from
        // the picture directly.
        texture = std::make_shared<Texture>(image, true);
    }
    texture->setSmooth(true);
    cached->texture = std::move(texture);
    // From the destination tile to the top-left corner of the untrimmed frame: 2 tiles wide with a
    // displacement of 8 gives -8 - 32 = -40.
    cached->origin = Point(-type.getDisplacementX() - (group.size.width() - 1) * kTile,
                           -type.getDisplacementY() - (group.size.height() - 1) * kTile);
    // Copies what `drawThingType` needs for its shortest path. It has to follow the texture and
    // origin set above, and the position already includes the trimming offset.
    if (group.type == FrameGroupIdle && phase == 0 && !cached->frames.empty()) {
        ThingTypeTextures& self = of(type);
        self.m_firstFrame = {cached->texture, cached->origin + cached->frames.front().offset,
                             cached->frames.front().rect};
    }
    return cached;
}

const ThingTypeTextures::Frame* ThingTypeTextures::findFrame(const ThingType& type, int phase, FrameGroupType groupType,
                                                             int frame)
{
    const FrameGroup* group = type.isNull() ? nullptr : type.groupOrFallback(groupType);
    // Only looks up and builds nothing; testing the draw data first keeps `of` from creating it. A
    // frame can be found before its phase has a texture.
    if (!group || !type.getDrawData())
        return nullptr;
    const Phase* cached = of(type).phaseOf(*group, phase);
    if (!cached || frame < 0 || size_t(frame) >= cached->frames.size())
        return nullptr;
    return &cached->frames[size_t(frame)];
}

int ThingTypeTextures::getExactSize(const ThingType& type, int layer, int xPattern, int yPattern, int zPattern,
                                    int phase, FrameGroupType groupType)
{
    const FrameGroup* group = type.isNull() ? nullptr : type.groupOrFallback(groupType);
    if (!group)
        return 0;
    const int index = frameIndex(type, *group, layer, xPattern, yPattern, zPattern);
    if (index < 0)
        return 0;
    // Called for its effect on the frame list. The answer is ignored because it is null without a
    // graphics device even though the list was filled.
    getPhase(type, *group, phase);
    const Frame* frame = findFrame(type, phase, groupType, index);
    if (!frame)
        return 0;
    // Measured from the frame's bottom-right corner to its first visible column and row. In a
    // 32-pixel frame, an offset of (6, 5) gives max(26, 27) = 27; an empty one has offset (31, 31)
    // and gives 1.
    return std::max(group->size.width() * kTile - frame->offset.x, group->size.height() * kTile - frame->offset.y);
}
