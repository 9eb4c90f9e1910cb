/*
 * Feeds single thing-type entries to ThingType::unserialize() and checks what the type then
 * answers. DatThing writes an entry in file form, attributes first and frame groups after them;
 * readEntry() parses it from a stream, and readWhole() also checks that the stream stopped exactly
 * at its end. The tests go from the attributes through their limit, the frame groups and damaged
 * input to the index arithmetic that later picks sprites and textures. An attribute read with the
 * wrong length shows up in whatever follows it, so good entries go through readWhole().
 */
#include "client/world/ThingType.h"

#include "WorldFixture.h"

#include "support/DatWriter.h"
#include "support/Failure.h"

#include <functional>
#include <gtest/gtest.h>

namespace {

/// Reads one entry as the thing-type file holds it; the stream is left after it.
ThingTypePtr readEntry(const DatThing& thing, ThingCategory category = ThingCategoryItem, uint16_t id = 100,
                       FileStreamPtr* streamOut = nullptr)
{
    // Creature entries are written in their own form, with a group count and group types, hence
    // the flag. The tail gives an overlong read something to eat, so that it shows in the position
    // and not only at the end of the file.
    const FileStreamPtr fin = streamOf(thing.bytes(category == ThingCategoryCreature) + "TAIL", "Velmora.dat");
    auto type = std::make_shared<ThingType>();
    type->unserialize(id, category, fin);
    if (streamOut)
        *streamOut = fin;
    return type;
}

/// Reads an entry and checks that exactly the entry was consumed.
ThingTypePtr readWhole(const DatThing& thing, ThingCategory category = ThingCategoryItem)
{
    FileStreamPtr fin;
    ThingTypePtr type = readEntry(thing, category, 100, &fin);
    // Four bytes are the tail. Fewer mean that the entry was read too far, more that reading
    // stopped early.
    EXPECT_EQ(fin->size() - fin->tell(), 4u) << "the entry was not read to its end";
    return type;
}

TEST(ThingTypeTest, EveryAttributeReadsItsPayload)
{
    // Each row writes its attributes and checks the getters that belong to them. The first
    // argument of value() and flag() is the attribute code as stored in the file.
    const struct
    {
        const char* name;
        std::function<void(DatThing&)> write;
        std::function<void(const ThingType&)> check;
    } cases[] = {
        {"ground", [](DatThing& t) { t.value(0, 150); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.isGround());
             EXPECT_EQ(t.getGroundSpeed(), 150);
         }},
        {"writable", [](DatThing& t) { t.value(8, 300); },
         [](const ThingType& t) { EXPECT_EQ(t.getMaxTextLength(), 300); }},
        {"writable once wins", [](DatThing& t) { t.value(8, 300).value(9, 40); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.isWritable() && t.isWritableOnce());
             // Both attributes carry a length, and the getter must return the 40 of the write-once
             // one, not the 300.
             EXPECT_EQ(t.getMaxTextLength(), 40);
         }},
        {"light", [](DatThing& t) { t.light(0x0107, 0x02D7); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.hasLight());
             // Both light values are stored in 16 bits but only the low byte is kept: 0x0107 gives
             // 7 and 0x02D7 gives 0xD7. The minimap colour row below checks a stored 0x00D2.
             EXPECT_EQ(t.getLight(), (Light{7, 0xD7}));
         }},
        {"displacement", [](DatThing& t) { t.displacement(8, 16); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.hasDisplacement());
             EXPECT_EQ(t.getDisplacement(), Point(8, 16));
             EXPECT_EQ(t.getDisplacementX(), 8);
             EXPECT_EQ(t.getDisplacementY(), 16);
         }},
        {"elevation", [](DatThing& t) { t.value(26, 16); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.hasElevation());
             EXPECT_EQ(t.getElevation(), 16);
         }},
        {"minimap colour", [](DatThing& t) { t.value(29, 0x00D2); },
         [](const ThingType& t) { EXPECT_EQ(t.getMinimapColor(), 0xD2); }},
        {"lens help", [](DatThing& t) { t.value(30, 1112); },
         [](const ThingType& t) { EXPECT_EQ(t.getLensHelp(), 1112); }},
        {"cloth", [](DatThing& t) { t.value(33, 8); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.isCloth());
             EXPECT_EQ(t.getClothSlot(), 8);
         }},
        {"market", [](DatThing& t) { t.market(3, 2400, 2401, "magic sword", 4, 80); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.isMarketable());
             // The file order differs from the order in the struct: 2400 is stored before 2401 but
             // comes last here. The numbers are all different, so a swapped pair cannot pass.
             EXPECT_EQ(t.getMarketData(), (MarketData{"magic sword", 3, 80, 4, 2401, 2400}));
         }},
        {"usable", [](DatThing& t) { t.value(35, 1); }, [](const ThingType& t) { EXPECT_TRUE(t.isUsable()); }},
        {"flags",
         [](DatThing& t) { t.flag(1).flag(5).flag(16).flag(17).flag(38).flag(39).flag(200).flag(253).flag(254); },
         [](const ThingType& t) {
             EXPECT_TRUE(t.isGroundBorder() && t.isStackable() && t.isPickupable() && t.isTopEffect() &&
                         t.isChargeable());
             // Codes without a getter in this test are looked up by number. They must be
             // remembered and must not take a payload, or the flags after them would be misread.
             EXPECT_TRUE(t.hasAttribute(ThingAttr(16)) && t.hasAttribute(ThingAttr(39)) &&
                         t.hasAttribute(ThingAttr(200)) && t.hasAttribute(ThingAttr(253)));
             EXPECT_FALSE(t.isGround() || t.hasLight() || t.isMarketable());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatThing thing;
        c.write(thing);
        // One known sprite id closes the entry. If a payload were read too short or too long, this
        // id would come out wrong.
        thing.group({.sprites = {4242}});
        const ThingTypePtr type = readWhole(thing);
        c.check(*type);
        EXPECT_EQ(type->getSprites(), SpriteIds{4242});
    }
}

TEST(ThingTypeTest, DefaultsOfATypeWithoutAttributes)
{
    // The first attribute byte is the end code.
    DatThing bare;
    bare.group({});
    const ThingTypePtr read = readWhole(bare);
    // An entry without attributes still counts as read; only a type that was not unserialized,
    // like the one further down, is null.
    EXPECT_FALSE(read->isNull());
    EXPECT_EQ(read->getId(), 100);
    EXPECT_EQ(read->getCategory(), ThingCategoryItem);
    EXPECT_EQ(read->getLight(), (Light{0, 215}));
    EXPECT_EQ(read->getMarketData(), MarketData());
    EXPECT_EQ(read->getMaxTextLength(), 0);
    EXPECT_EQ(read->getGroundSpeed(), 0);
    EXPECT_FALSE(read->hasAttribute(ThingAttrGround));

    // The getters must work on a type that was not read, since a null type is asked the same
    // questions as others.
    const ThingType never;
    EXPECT_TRUE(never.isNull());
    EXPECT_EQ(never.getCategory(), ThingInvalidCategory);
    EXPECT_EQ(never.getWidth(), 0);
    EXPECT_TRUE(never.getSprites().empty());
    EXPECT_EQ(never.getAnimator(), nullptr);
}

TEST(ThingTypeTest, AtMost254AttributesBeforeTheEndCode)
{
    DatThing full;
    // The codes run from 40 to 239 and then start again at 40. None has a payload, and repeats
    // count towards the limit like new ones.
    for (int i = 0; i < 254; ++i)
        full.flag(static_cast<uint8_t>(40 + i % 200));
    full.group({});
    EXPECT_TRUE(readWhole(full)->hasAttribute(ThingAttr(40)));

    DatThing tooMany;
    for (int i = 0; i < 255; ++i)
        tooMany.flag(static_cast<uint8_t>(40 + i % 200));
    tooMany.group({});
    // The 255th attribute is number 254 counted from 0, so its code is 40 + 254 % 200 = 94. That
    // is the last one named in the message, and category 2 is the effect.
    EXPECT_EQ(failure([&] { readEntry(tooMany, ThingCategoryEffect, 7); }),
              "corrupt data (id: 7, category: 2, count: 255, lastAttr: 94)");
}

TEST(ThingTypeTest, FrameGroupsOfEveryShape)
{
    DatThing item;
    item.group({.layers = 2, .patternX = 2, .patternY = 1, .patternZ = 3});
    ThingTypePtr type = readWhole(item);
    EXPECT_EQ(type->getRealSize(), 32); // one tile: no size byte
    EXPECT_EQ(type->getLayers(), 2);
    EXPECT_EQ(type->getNumPatternX(), 2);
    EXPECT_EQ(type->getNumPatternZ(), 3);
    EXPECT_EQ(type->getAnimationPhases(), 1);
    EXPECT_EQ(type->getAnimator(), nullptr);
    EXPECT_EQ(type->getAnimationDuration(), 0);
    // 2 layers * 2 * 1 * 3 patterns = 12 sprites for a single tile and phase.
    EXPECT_EQ(type->getSprites().size(), 12u);

    DatThing wide;
    // More than one tile, so the entry carries a size byte; readWhole() would notice if it were
    // skipped.
    wide.group({.width = 2, .height = 1, .realSize = 64});
    type = readWhole(wide);
    EXPECT_EQ(type->getRealSize(), 64);
    EXPECT_EQ(type->getWidth(), 2);
    EXPECT_EQ(type->getHeight(), 1);

    // A creature with idle and moving pictures; the moving group animates.
    DatThing creature;
    creature.group({.type = 0, .patternX = 4});
    creature.group({.type = 1,
                    .patternX = 4,
                    .phases = 3,
                    .animationMode = 1,
                    .loopCount = -1,
                    .durations = {{100, 100}, {150, 150}, {200, 250}}});
    type = readWhole(creature, ThingCategoryCreature);
    EXPECT_EQ(type->getAnimationPhases(FrameGroupIdle), 1);
    EXPECT_EQ(type->getAnimationPhases(FrameGroupMoving), 3);
    ASSERT_NE(type->getAnimator(FrameGroupMoving), nullptr);
    EXPECT_FALSE(type->getAnimator(FrameGroupMoving)->isAsync());
    EXPECT_EQ(type->getAnimator(FrameGroupMoving)->getLoopCount(), -1);
    // A phase with a range counts with its upper end: 100 + 150 + 250 = 500.
    EXPECT_EQ(type->getAnimationDuration(FrameGroupMoving), 500);
    EXPECT_TRUE(type->getFrameGroup(FrameGroupMoving)->animated);
    EXPECT_EQ(type->getSprites(FrameGroupMoving).size(), 12u);

    // A later group of a type already read is read and dropped.
    DatThing twice;
    twice.group({.type = 0, .sprites = {11}});
    // The second group still has to be read in full, or the stream would stop short of the entry's
    // end and readWhole() would complain.
    twice.group({.type = 0, .sprites = {22}});
    type = readWhole(twice, ThingCategoryCreature);
    EXPECT_EQ(type->getSprites(FrameGroupIdle), SpriteIds{11});
    // A missing group falls back to the first there is.
    EXPECT_EQ(type->getSprites(FrameGroupMoving), SpriteIds{11});

    DatThing movingOnly;
    movingOnly.group({.type = 1, .patternY = 5});
    // The fallback works in this direction too: the idle group is missing, so the moving one
    // answers.
    EXPECT_EQ(readWhole(movingOnly, ThingCategoryCreature)->getNumPatternY(FrameGroupIdle), 5);

    DatThing none;
    // A creature may have no groups at all. It loads, and its getters give zero sizes and empty
    // lists.
    none.groupCount(0);
    type = readWhole(none, ThingCategoryCreature);
    EXPECT_EQ(type->getWidth(), 0);
    EXPECT_TRUE(type->getSprites().empty());
}

TEST(ThingTypeTest, DamagedFrameGroupsAreRejected)
{
    DatThing badType;
    // Group types are 0 for idle and 1 for moving, so 2 is the first invalid one.
    badType.group({.type = 2});
    EXPECT_EQ(failure([&] { readEntry(badType, ThingCategoryCreature, 3); }),
              "corrupt data (id: 3, category: 1, frameGroupType: 2)");

    // 4 x 4 x 16 x 16 = 4096 sprites are accepted; one more pattern row is not, before any id is read.
    DatThing most;
    most.group({.width = 4, .height = 4, .patternX = 16, .patternY = 16});
    EXPECT_EQ(readWhole(most)->getSprites().size(), 4096u);
    DatThing tooMany;
    // Two phases double the count to 8192. Only one id is written, so if the ids were read before
    // the limit is tested, the message would be a failed read instead.
    tooMany.group({.width = 4, .height = 4, .patternX = 16, .patternY = 16, .phases = 2, .sprites = {1}});
    EXPECT_EQ(failure([&] { readEntry(tooMany); }), "a thing type has more than 4096 sprites");

    // Counts beyond what is left of the file fail without reading past it.
    DatThing cut;
    // Eight sprites are announced and two written; the four bytes of tail cannot make up the other
    // six.
    cut.group({.patternX = 8, .sprites = {1, 2}});
    EXPECT_EQ(failure([&] { readEntry(cut); }), "in file 'Velmora.dat': read failed");
    DatThing cutAnimation;
    cutAnimation.group({.phases = 200, .sprites = {1}});
    // Forty bytes end inside the table of 200 phase durations. The stream is built here directly,
    // without the tail that readEntry() adds.
    const std::string bytes = cutAnimation.bytes(false).substr(0, 40);
    auto type = std::make_shared<ThingType>();
    EXPECT_EQ(failure([&] { type->unserialize(100, ThingCategoryItem, streamOf(bytes, "Velmora.dat")); }),
              "in file 'Velmora.dat': read failed");
    // A single attribute code with nothing after it: the search for the end code meets the end of
    // the file.
    EXPECT_EQ(
        failure([&] { type->unserialize(100, ThingCategoryItem, streamOf(std::string(1, char(5)), "Velmora.dat")); }),
        "in file 'Velmora.dat': read failed");
}

TEST(ThingTypeTest, SpriteAndTextureIndexes)
{
    DatThing thing;
    // 2 * 2 tiles * 2 layers * 3 * 2 * 2 patterns * 2 phases = 192 sprites. Each step below is the
    // product of the sizes before it: 1, 2, 4, 8, 24, 48, 96.
    thing.group({.width = 2, .height = 2, .layers = 2, .patternX = 3, .patternY = 2, .patternZ = 2, .phases = 2});
    const ThingTypePtr type = readWhole(thing);
    ASSERT_EQ(type->getSprites().size(), 192u);
    // The tile column runs fastest, then the row, layer, pattern x, y, z, and the phase slowest.
    EXPECT_EQ(type->getSpriteIndex(1, 0, 0, 0, 0, 0, 0), 1);
    EXPECT_EQ(type->getSpriteIndex(0, 1, 0, 0, 0, 0, 0), 2);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 1, 0, 0, 0, 0), 4);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 0, 1, 0, 0, 0), 8);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 0, 0, 1, 0, 0), 24);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 0, 0, 0, 1, 0), 48);
    EXPECT_EQ(type->getSpriteIndex(0, 0, 0, 0, 0, 0, 1), 96);
    // 1 + 2 + 4 + 2 * 8 + 24 + 48 + 96 = 191, the last valid index.
    EXPECT_EQ(type->getSpriteIndex(1, 1, 1, 2, 1, 1, 3), 191); // phase 3 wraps to 1
    // The writer numbers sprites from 1 when none are given, so index 191 holds 192.
    EXPECT_EQ(type->getSprites()[191], 192u);
    // The last of 2 * 3 * 2 * 2 = 24 textures. Pattern x runs fastest here, a step of 1 as the
    // next line shows, whereas in the sprite index it comes after the tiles and layers with a step
    // of 8.
    EXPECT_EQ(type->getTextureIndex(1, 2, 1, 1), 23);
    EXPECT_EQ(type->getTextureIndex(0, 1, 0, 0), 1);

    DatThing still;
    // With no phases, a plain remainder by the phase count would divide by zero; the index must
    // come out as 0.
    still.group({.phases = 0});
    EXPECT_EQ(readWhole(still)->getSpriteIndex(0, 0, 0, 0, 0, 0, 5), 0);

    // No layers, so no sprites, but numbers whose product leaves 32 bits: asking is still safe.
    DatThing hollow;
    // The zero layer count makes the sprite total 0, so the entry passes the limit of 4096
    // although the other six factors multiply to about 2.7 * 10^14.
    hollow.group(
        {.width = 255, .height = 255, .layers = 0, .patternX = 255, .patternY = 255, .patternZ = 255, .phases = 255});
    const ThingTypePtr wide = readWhole(hollow);
    EXPECT_TRUE(wide->getSprites().empty());
    // The results are ignored: the calls have only to return, without a crash, for a type that has
    // no sprites to point at.
    wide->getSpriteIndex(254, 254, 0, 254, 254, 254, 254);
    wide->getTextureIndex(254, 254, 254, 254);
}

TEST(ThingTypeTest, PathableAndBones)
{
    DatThing plain;
    plain.group({});
    const ThingTypePtr type = readWhole(plain);
    type->setPathable(true);
    EXPECT_FALSE(type->isNotPathable());
    type->setPathable(false);
    EXPECT_TRUE(type->isNotPathable());
    // Setting it back shows that the attribute is taken away again and not only added.
    type->setPathable(true);
    EXPECT_FALSE(type->isNotPathable());

    EXPECT_EQ(type->getBones(0), Point());
    // Index 4 is out of range: the set is ignored and the getter answers with an empty point, as
    // it does for 7 below.
    type->setBones(4, Point(1, 1));
    EXPECT_EQ(type->getBones(4), Point());
    type->setBones(2, Point(5, -3));
    EXPECT_EQ(type->getBones(2), Point(5, -3));
    // Setting one direction must not show up in another.
    EXPECT_EQ(type->getBones(0), Point());
    EXPECT_EQ(type->getBones(7), Point());
}

} // namespace
