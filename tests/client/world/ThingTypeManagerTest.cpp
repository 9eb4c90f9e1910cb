/*
 * Loads whole thing-type files through g_things: first a good one with types in each category,
 * then one without types, then damaged ones. DatWriter builds the content in memory and put()
 * stores it where loadDat() finds it. Ids follow the order of the writer calls, items from 100 and
 * the other categories from 1. Failures are judged by the return value, by the log and by what the
 * manager still holds afterwards.
 */
#include "client/world/ThingTypeManager.h"

#include "WorldFixture.h"

#include "support/DatWriter.h"
#include "support/DataScrambler.h"
#include "support/Failure.h"

#include <gtest/gtest.h>

namespace {

using ThingTypeManagerTest = WorldTest;

/// A small file of every category: items 100 to 102, two creatures, one effect, one missile.
DatWriter sampleDat()
{
    DatWriter dat(0x1234ABCD);
    dat.item().value(0, 150).group({});
    dat.item().flag(5).flag(17).group({.sprites = {7}});
    dat.item().flag(5).group({.phases = 2, .durations = {{10, 10}, {20, 20}}});
    // Held by reference so that both groups land in the writer's own creature; a copy would leave
    // that one without pictures.
    DatThing& creature = dat.creature();
    creature.group({.type = 0, .patternX = 4});
    creature.group({.type = 1, .patternX = 4, .phases = 2});
    dat.creature().flag(23).group({});
    dat.effect().group({.phases = 3});
    dat.missile().group({.patternX = 3, .patternY = 3});
    return dat;
}

TEST_F(ThingTypeManagerTest, LoadsEveryCategoryOfAScrambledFile)
{
    const DatWriter dat = sampleDat();
    put("Velmora.dat", dat.bytes());

    ASSERT_TRUE(g_things.loadDat("/Velmora"));
    EXPECT_TRUE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0x1234ABCDu);
    // The revision is the low 16 bits of the signature.
    EXPECT_EQ(g_things.getContentRevision(), 0xABCD);

    // The lists are indexed by id and include the unused places from 0 up, so items 100 to 102
    // make 103 entries and two creatures make 3.
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryItem).size(), 103u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryCreature).size(), 3u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryEffect).size(), 2u);
    EXPECT_EQ(g_things.getThingTypes(ThingCategoryMissile).size(), 2u);

    EXPECT_EQ(g_things.getThingType(100, ThingCategoryItem)->getGroundSpeed(), 150);
    EXPECT_EQ(g_things.getThingType(101, ThingCategoryItem)->getSprites(), SpriteIds{7});
    // The sum of the two phases, 10 + 20 ms.
    EXPECT_EQ(g_things.getThingType(102, ThingCategoryItem)->getAnimationDuration(), 30);
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryCreature)->getAnimationPhases(FrameGroupMoving), 2);
    EXPECT_TRUE(g_things.getThingType(2, ThingCategoryCreature)->isDontHide());
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryEffect)->getAnimationPhases(), 3);
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getSprites().size(), 9u);
    EXPECT_EQ(g_things.getThingType(1, ThingCategoryMissile)->getId(), 1);

    // Ids below 100 hold the null type; lookups never fail.
    EXPECT_TRUE(g_things.getThingType(99, ThingCategoryItem)->isNull());
    EXPECT_EQ(g_things.getThingType(0, ThingCategoryItem), g_things.getNullThingType());
    // Must stay ahead of the next two lookups. Asking for id 0 or 99 is silent, but an id past the
    // end or a bad category logs an error, though it too returns the null type.
    EXPECT_TRUE(logged(Fw::LogError).empty());
    EXPECT_EQ(g_things.getThingType(103, ThingCategoryItem), g_things.getNullThingType());
    EXPECT_EQ(g_things.getThingType(5, ThingInvalidCategory), g_things.getNullThingType());
    EXPECT_EQ(logged(Fw::LogError), (std::vector<std::string>{"invalid thing type client id 103 in category 0",
                                                              "invalid thing type client id 5 in category 4"}));

    for (int category = 0; category < 4; ++category)
        EXPECT_FALSE(g_things.isValidDatId(0, ThingCategory(category)));
    EXPECT_TRUE(g_things.isValidDatId(102, ThingCategoryItem));
    EXPECT_FALSE(g_things.isValidDatId(103, ThingCategoryItem));
    EXPECT_FALSE(g_things.isValidDatId(1, ThingInvalidCategory));
    // Unlike a lookup of one type, asking for a whole list of an invalid category fails, as there
    // is no null list to return.
    EXPECT_EQ(failure([] { g_things.getThingTypes(ThingInvalidCategory); }), "invalid thing type category 4");

    const auto stackable = g_things.findThingTypeByAttr(ThingAttrStackable, ThingCategoryItem);
    ASSERT_EQ(stackable.size(), 2u);
    EXPECT_EQ(stackable[0]->getId(), 101);
    EXPECT_EQ(stackable[1]->getId(), 102);
    // The search by attribute takes the third way: an unknown category gives an empty result.
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrStackable, ThingInvalidCategory).empty());
    EXPECT_TRUE(g_things.findThingTypeByAttr(ThingAttrStackable, ThingCategory(200)).empty());
}

TEST_F(ThingTypeManagerTest, AFileOfNoTypesLoadsAndRaisesTheEvent)
{
    g_lua.init();
    g_lua.loadBuffer("g_things = { onLoadDat = function(file) loadedFile = file end }", "test");
    g_lua.safeCall(0, 0);

    DatWriter dat(0x00010002);
    // The number stored for a category is its highest id. Items start at 100, so 99 means that
    // there are none, and the list still gets its 100 places from 0 to 99.
    put("empty.dat", dat.count(0, 99).bytes());
    ASSERT_TRUE(g_things.loadDat("/empty"));
    EXPECT_EQ(g_things.getDatSignature(), 0x00010002u);
    EXPECT_EQ(g_things.getContentRevision(), 2);
    for (int category = 0; category < 4; ++category)
        EXPECT_EQ(g_things.getThingTypes(ThingCategory(category)).size(), category == 0 ? 100u : 1u);
    g_lua.getGlobal("loadedFile");
    EXPECT_EQ(g_lua.popString(), "/empty.dat");

    // A failed load raises nothing.
    g_lua.loadBuffer("loadedFile = nil", "test");
    g_lua.safeCall(0, 0);
    EXPECT_FALSE(g_things.loadDat("/missing.dat"));
    g_lua.getGlobal("loadedFile");
    EXPECT_TRUE(g_lua.isNil());
    // Takes the nil off again, so the Lua stack is left as it was.
    g_lua.pop();
}

TEST_F(ThingTypeManagerTest, ADamagedFileFailsWithOneLineAndKeepsWhatWasRead)
{
    DatWriter dat(0x55);
    dat.item().flag(5).group({});
    dat.item().flag(6).group({});
    dat.item().flag(7).group({.patternX = 4});
    std::string bytes = dat.plain();
    // Shortened before it is scrambled, so the file unscrambles properly and reading fails only in
    // item 102. Items 100 and 101 stay readable although the load as a whole fails.
    bytes.resize(bytes.size() - 6); // the last item's sprite ids are cut short
    put("Velmora.dat", scrambleDataFile(bytes));

    EXPECT_FALSE(g_things.loadDat("/Velmora"));
    EXPECT_FALSE(g_things.isDatLoaded());
    EXPECT_EQ(g_things.getDatSignature(), 0x55u);
    EXPECT_TRUE(g_things.getThingType(101, ThingCategoryItem)->isForceUse());
    // The type being read at the failure is not kept: its place still holds the null type.
    EXPECT_TRUE(g_things.getThingType(102, ThingCategoryItem)->isNull());
    EXPECT_EQ(logged(Fw::LogError),
              std::vector<std::string>{"Failed to read dat '/Velmora.dat': in file '/Velmora.dat': read failed"});

    // Unscrambled bytes read as nonsense and fail the same way; a missing file too.
    const struct
    {
        std::string name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"plain.dat", sampleDat().plain(), "Failed to read dat '/plain.dat': "},
        {"short.dat", scrambleDataFile(std::string(5, '\0')),
         "Failed to read dat '/short.dat': in file '/short.dat': read failed"},
        {"", "", "Failed to read dat '/nothing.dat': unable to open file"},
    };
    for (const auto& c : cases) {
        if (!c.name.empty())
            put(c.name, c.bytes);
        const std::string file = c.name.empty() ? "/nothing.dat" : "/" + c.name;
        EXPECT_FALSE(g_things.loadDat(file)) << file;
        EXPECT_EQ(logged(Fw::LogError).back().rfind(c.message, 0), 0u) << logged(Fw::LogError).back();
    }
}

} // namespace
