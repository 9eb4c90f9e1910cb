/*
 * Checks what a creature shows and reports: health, outfit, tint, progress bar, names, and the
 * events raised when it appears, moves or leaves. A test calls setters or lifecycle methods, then
 * reads getters and events(), which hands over the handler calls recorded since it was last read.
 * Handlers must be registered with watch() before the call under test. Appearing and disappearing
 * are reported late, so those tests run pump() first, while fades and bars progress when advance()
 * moves the clock.
 */
#include "CreatureFixture.h"

#include "client/world/LocalPlayer.h"
#include "client/world/Monster.h"
#include "client/world/Npc.h"
#include "client/world/Player.h"
#include "client/world/Tile.h"

#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The class tests overlap: a monster is also a creature, and a local player is also a player,
// while a plain player is not a local one. The defaults come from bare construction, without the
// fixture's make().
TEST_F(CreatureTest, ClassTestsAndDefaults)
{
    const auto creature = std::make_shared<Creature>();
    const auto player = std::make_shared<Player>();
    const auto monster = std::make_shared<Monster>();
    const auto npc = std::make_shared<Npc>();
    const auto local = std::make_shared<LocalPlayer>();

    EXPECT_TRUE(creature->isCreature() && !creature->isPlayer() && !creature->isMonster() && !creature->isNpc());
    EXPECT_TRUE(player->isPlayer() && !player->isLocalPlayer());
    EXPECT_TRUE(monster->isMonster() && monster->isCreature());
    EXPECT_TRUE(npc->isNpc());
    EXPECT_TRUE(local->isPlayer() && local->isLocalPlayer());

    EXPECT_EQ(creature->getHealthPercent(), 100);
    EXPECT_EQ(creature->getSpeed(), 200);
    EXPECT_EQ(creature->getType(), 255);
    EXPECT_EQ(creature->getDirection(), Qvc::South);
    EXPECT_EQ(creature->getOutfit().getId(), 128);
    EXPECT_EQ(creature->getLight().color, 215);
    // A new creature counts as removed until its first onAppear, and has no valid position. The
    // step duration is -1 because no step has been started yet.
    EXPECT_TRUE(creature->isRemoved());
    EXPECT_FALSE(creature->getPosition().isValid());
    EXPECT_EQ(creature->getStepDurationValue(), -1);
}

// The cases sit on both sides of each colour limit: 93 is still in the top band and 92 already in
// the next. The fill is out of 25 pixels with the fraction dropped, so 31 percent is 7.75 and
// gives 7, and 3 percent gives 0. A percent above 100 is not clamped: 116 fills 28 pixels, more
// than a full bar.
TEST_F(CreatureTest, HealthPercentSetsColourBandAndFill)
{
    struct Case
    {
        // An int, although the setter takes a byte, because a uint8_t sent to the failure message
        // would print as a character instead of a number.
        int percent;
        Color color;
        int fill;
    };
    const Case cases[] = {
        {100, Color(0, 188, 0), 25},  {93, Color(0, 188, 0), 23},   {92, Color(80, 161, 80), 23},
        {61, Color(80, 161, 80), 15}, {60, Color(161, 161, 0), 15}, {31, Color(161, 161, 0), 7},
        {30, Color(191, 10, 10), 7},  {9, Color(191, 10, 10), 2},   {8, Color(145, 15, 15), 2},
        {4, Color(145, 15, 15), 1},   {3, Color(44, 15, 15), 0},    {116, Color(0, 188, 0), 28},
    };
    const auto creature = std::make_shared<Creature>();
    for (const Case& c : cases) {
        creature->setHealthPercent(static_cast<uint8_t>(c.percent));
        EXPECT_EQ(creature->getHealthColor(), c.color) << c.percent;
        EXPECT_EQ(creature->getHealthFillWidth(), c.fill) << c.percent;
    }
}

// The change event carries the new percent and then the old one, and at zero it comes before
// onDeath. The text is checked on four kinds of creature because players, the local player and
// npcs follow different rules from monsters.
TEST_F(CreatureTest, HealthZeroRaisesChangeThenDeathAndPercentTextFollowsTheSwitches)
{
    const auto monster = std::make_shared<Monster>();
    watch(monster, {"onHealthPercentChange", "onDeath"});
    monster->setHealthPercent(40);
    monster->setHealthPercent(0);
    EXPECT_THAT(events(), ElementsAre("onHealthPercentChange 40 100", "onHealthPercentChange 0 40", "onDeath"));
    EXPECT_TRUE(monster->isDead());
    EXPECT_EQ(monster->getHealthPercentText(), "0%");

    // A failing handler is reported and does not stop the setter.
    lua("failing = function() error('broken handler') end");
    // getGlobal leaves the function on the Lua stack and setLuaField takes it from there, so the
    // two calls must stay together. The field replaces the recording handler that watch()
    // installed, which is why onHealthPercentChange is missing from the events below while onDeath
    // is still recorded.
    g_lua.getGlobal("failing");
    monster->setLuaField("onHealthPercentChange");
    monster->setHealthPercent(20);
    monster->setHealthPercent(0);
    EXPECT_THAT(events(), ElementsAre("onDeath"));
    EXPECT_EQ(monster->getHealthPercent(), 0);
    EXPECT_EQ(monster->getHealthFillWidth(), 0);
    // One copy of the history supplies both iterators, so begin and end belong to the same
    // container.
    const auto history = g_logger.history();
    EXPECT_TRUE(std::any_of(history.begin(), history.end(), [](const Logger::LogMessage& message) {
        return message.line.find("broken handler") != std::string::npos;
    }));

    const auto player = std::make_shared<Player>();
    const auto local = std::make_shared<LocalPlayer>();
    const auto npc = std::make_shared<Npc>();
    // The switch is static and so applies to every creature at once, not to one object.
    Creature::setDrawPlayerHealthPercent(false);
    // A braced list needs a single element type, hence the casts to the common base pointer.
    for (const auto& creature : {std::static_pointer_cast<Creature>(player), std::static_pointer_cast<Creature>(local),
                                 std::static_pointer_cast<Creature>(npc)})
        creature->setHealthPercent(50);
    EXPECT_EQ(player->getHealthPercentText(), "");
    EXPECT_EQ(local->getHealthPercentText(), "");
    EXPECT_EQ(npc->getHealthPercentText(), "");
    Creature::setDrawPlayerHealthPercent(true);
    // The percent is set again, to a new value, after the switch is turned on, so the test does
    // not depend on the switch refreshing a text by itself. The local player's text stays empty
    // even now.
    player->setHealthPercent(51);
    local->setHealthPercent(51);
    EXPECT_EQ(player->getHealthPercentText(), "51%");
    EXPECT_EQ(local->getHealthPercentText(), "");
}

// Most events carry the new value alone, while onSpeedChange adds the old one: 220 200. Speed is
// the setter that stays quiet when nothing changes, and the second skull call shows the opposite
// rule. A script handling onSkullChange must therefore cope with repeats.
TEST_F(CreatureTest, SettersRaiseTheirEvents)
{
    const auto creature = std::make_shared<Creature>();
    watch(creature, {"onSpeedChange", "onSkullChange", "onShieldChange", "onEmblemChange", "onTypeChange",
                     "onIconChange", "onRaceChange", "onManaPercentChange", "onTurn"});

    creature->setSpeed(200); // unchanged: nothing
    creature->setSpeed(220);
    creature->setSpeed(220);
    creature->setSkull(2);
    creature->setSkull(2); // raised also without a change
    creature->setShield(3);
    creature->setEmblem(4);
    creature->setType(1);
    creature->setIcon(6);
    creature->setRace(7);
    creature->setManaPercent(40);
    // onTurn reports the direction as its number, 3 for west. setDirection changes the same
    // direction without an event, so the list below ends with the turn.
    creature->onTurn(Qvc::West);
    creature->setDirection(Qvc::North); // silent

    EXPECT_THAT(events(), ElementsAre("onSpeedChange 220 200", "onSkullChange 2", "onSkullChange 2", "onShieldChange 3",
                                      "onEmblemChange 4", "onTypeChange 1", "onIconChange 6", "onRaceChange 7",
                                      "onManaPercentChange 40 true", "onTurn 3"));
    // The mana bar uses the same 25 pixel width as the health bar: 40 percent gives 10.
    EXPECT_EQ(creature->getManaFillWidth(), 10);
    EXPECT_TRUE(creature->hasManaPercent());
    EXPECT_EQ(creature->getDirection(), Qvc::North);

    // The alias replaces the displayed text but never the name itself, and an empty alias brings
    // the name back into view.
    creature->setName("Rat");
    creature->setNameAlias("Big rat");
    EXPECT_EQ(creature->getName(), "Rat");
    EXPECT_EQ(creature->getNameText(), "Big rat");
    creature->setNameAlias("");
    EXPECT_EQ(creature->getNameText(), "Rat");
}

// setOutfit either takes an outfit and raises one event, or refuses it and leaves the creature as
// it was. Zero and negative creature types are accepted, while types past the table are refused,
// as are effects with an aux type outside 1 to 13.
TEST_F(CreatureTest, OutfitAcceptanceRules)
{
    const auto creature = make(kFourPhases);
    watch(creature, {"onOutfitChange"});
    // Ids start at 0, so the size of the table is the first id past its end.
    const int creatureTypes = int(g_things.getThingTypes(ThingCategoryCreature).size());

    auto outfitOf = [](ThingCategory category, int type, int auxType) {
        Outfit outfit;
        outfit.setCategory(category);
        outfit.setId(type);
        outfit.setAuxId(auxType);
        outfit.setAddons(3);
        outfit.setHead(80);
        return outfit;
    };

    struct Case
    {
        const char* what;
        Outfit outfit;
        bool accepted;
    };
    const Case cases[] = {
        {"type equal to the number of creature types", outfitOf(ThingCategoryCreature, creatureTypes, 0), false},
        {"type whose low 16 bits are 0", outfitOf(ThingCategoryCreature, 0x10000, 0), false},
        {"type 0", outfitOf(ThingCategoryCreature, 0, 0), true},
        {"a negative type", outfitOf(ThingCategoryCreature, -5, 0), true},
        {"a known type", outfitOf(ThingCategoryCreature, kOnePhase, 0), true},
        {"effect aux type 0", outfitOf(ThingCategoryEffect, 9, 0), false},
        {"effect aux type past the table", outfitOf(ThingCategoryEffect, 9, 14), false},
        {"item outfit", outfitOf(ThingCategoryItem, 9, 100), true},
        {"unknown category", outfitOf(ThingCategory(7), 9, 1), false},
    };
    // The cases share one creature and run in order, each starting from the outfit the last
    // accepted case left. Reordering them changes what the event check after the loop must expect
    // as the old outfit.
    for (const Case& c : cases) {
        const Outfit before = creature->getOutfit();
        creature->setOutfit(c.outfit);
        // Reading the events empties the list, so it is done once per case and before the checks;
        // otherwise a case would also count what its predecessor raised.
        const std::vector<std::string> raised = events();
        EXPECT_EQ(raised.size(), c.accepted ? 1u : 0u) << c.what;
        if (!c.accepted) {
            EXPECT_EQ(creature->getOutfit(), before) << c.what;
        }
    }

    // A non-creature outfit takes only its category and aux type.
    Outfit look = outfitOf(ThingCategoryCreature, kFourPhases, 0);
    creature->setOutfit(look);
    // The type 99 offered here must not reach the creature, which keeps kFourPhases as its id.
    creature->setOutfit(outfitOf(ThingCategoryEffect, 99, 1));
    EXPECT_EQ(creature->getOutfit().getCategory(), ThingCategoryEffect);
    EXPECT_EQ(creature->getOutfit().getAuxId(), 1);
    EXPECT_EQ(creature->getOutfit().getId(), kFourPhases);
    EXPECT_EQ(creature->getOutfit().getAddons(), 3);
    EXPECT_EQ(creature->getOutfit().getHead(), 80);
    // Each outfit is written as id/aux type. The old value 1/100 shows the same rule at work in
    // the table: the item outfit offered type 9, but id 1 stayed from the known type accepted
    // before it and only 100 was taken over.
    EXPECT_THAT(events(),
                ElementsAre("onOutfitChange outfit:2/0 outfit:1/100", "onOutfitChange outfit:2/1 outfit:2/0"));

    // A negative look type must not index outside the type table.
    creature->setOutfit(outfitOf(ThingCategoryCreature, -5, 0));
    // setOutfit lets -5 through, so it is the type lookup that has to cope with it: it yields the
    // null type, whose displacement is 0.
    EXPECT_TRUE(creature->rawGetThingType()->isNull());
    EXPECT_EQ(creature->getDisplacementX(), 0);
}

// An effect outfit with aux type 13 makes a creature invisible. A monster wearing it can't be
// seen, but a player can, so isInvisible alone does not decide whether a creature is visible.
TEST_F(CreatureTest, InvisibilityAndDisplacement)
{
    Outfit invisible;
    invisible.setCategory(ThingCategoryEffect);
    invisible.setAuxId(13);
    const auto monster = make<Monster>();
    const auto player = make<Player>();
    monster->setOutfit(invisible);
    player->setOutfit(invisible);
    EXPECT_TRUE(monster->isInvisible());
    EXPECT_FALSE(monster->canBeSeen());
    EXPECT_TRUE(player->canBeSeen());
    EXPECT_EQ(monster->getDisplacement(), Point(8, 8));

    Outfit item;
    item.setCategory(ThingCategoryItem);
    item.setAuxId(100);
    monster->setOutfit(item);
    EXPECT_FALSE(monster->isInvisible());
    EXPECT_EQ(monster->getDisplacementY(), 0);

    // The two displacement getters differ once a mount is involved. getDisplacement keeps to the
    // creature's own type, while getDisplacementY answers for the mount, so one can't stand in for
    // the other.
    const auto displaced = make(kDisplaced);
    EXPECT_EQ(displaced->getDisplacementX(), 8);
    const auto mounted = make(kOnePhase);
    Outfit onMount = mounted->getOutfit();
    onMount.setMount(kDisplaced);
    mounted->setOutfit(onMount);
    EXPECT_EQ(mounted->getDisplacement(), Point(0, 0)); // the creature's own
    EXPECT_EQ(mounted->getDisplacementY(), 8);          // the mount's
}

namespace {

/// What the map does when it moves a creature: takes it off its tile, then places it on the new one.
void move(const CreaturePtr& creature, const Position& to, bool allowStep = true)
{
    // The permission must be in place before onAppear, where the choice between a step and a
    // teleport is made. Without it even a move to the next square is treated as a teleport.
    if (allowStep)
        creature->allowAppearWalk();
    creature->onDisappear();
    creature->setPosition(to);
    creature->onAppear();
}

} // namespace

// onDisappear does not report at once. An onAppear that follows in the same round turns the pair
// into a step, a teleport, or nothing when the square is unchanged; only if none follows does the
// creature really leave.
TEST_F(CreatureTest, ReappearanceBecomesAStepOrATeleport)
{
    const auto creature = make();
    watch(creature, {"onAppear", "onDisappear", "onWalk"});

    creature->setPosition({100, 100, 7});
    creature->onAppear();
    pump();
    EXPECT_THAT(events(), ElementsAre("onAppear"));
    EXPECT_FALSE(creature->isRemoved());

    // One square east with permission gives a single onWalk with the old and new position, and no
    // onDisappear or onAppear.
    move(creature, {101, 100, 7});
    pump();
    EXPECT_THAT(events(), ElementsAre("onWalk (100,100,7) (101,100,7)"));
    EXPECT_TRUE(creature->isWalking());
    EXPECT_EQ(creature->getDirection(), Qvc::East);
    // Lets the step run out, so that the isWalking checks below begin with a standing creature.
    advance(400);

    // The order matters because each move starts where the previous one ended: 101 to 102 is one
    // square, 102 to 104 is two, and the last changes the floor alone.
    const std::pair<Position, bool> teleports[] = {
        {{102, 100, 7}, false}, // one square, but not moved by the server's move
        {{104, 100, 7}, true},  // two squares
        {{104, 100, 6}, true},  // another floor
    };
    for (const auto& [to, allowStep] : teleports) {
        move(creature, to, allowStep);
        pump();
        EXPECT_THAT(events(), ElementsAre("onDisappear", "onAppear")) << to.x << "," << to.z;
        EXPECT_FALSE(creature->isWalking());
    }

    // Put back on the same square: nothing at all.
    move(creature, {104, 100, 6});
    pump();
    EXPECT_THAT(events(), IsEmpty());

    // Taken off for good: the deferred disappearance runs one round later.
    watch(creature, {"onPositionChange"});
    // Nothing may be reported before the pump, since at this point the map could still put the
    // creature back. The position is cleared with the deferred part, so the change event has nil
    // as the new position and the last square as the old one.
    creature->onDisappear();
    EXPECT_THAT(events(), IsEmpty());
    pump();
    EXPECT_THAT(events(), ElementsAre("onDisappear", "onPositionChange nil (104,100,6)"));
    EXPECT_TRUE(creature->isRemoved());
    EXPECT_FALSE(creature->getPosition().isValid());
}

// The local player's teleport also goes to g_game.onTeleport, with the player, the new position
// and the old one. Unlike other creatures, it keeps its last position after being removed.
TEST_F(CreatureTest, LocalPlayerTeleportTellsTheGameAndKeepsItsPosition)
{
    const auto player = make<LocalPlayer>();
    // The Lua function appends to the same table that events() reads, so the call shows up like a
    // watched event.
    lua(R"(g_game = { onTeleport = function(player, new, old)
        events[#events + 1] = string.format('teleport %s (%d,%d) (%d,%d)', player:getClassName(), new.x, new.y, old.x, old.y)
    end })");
    player->setPosition({100, 100, 7});
    player->onAppear();
    move(player, {110, 100, 7});
    pump();
    EXPECT_THAT(events(), ElementsAre("teleport LocalPlayer (110,100) (100,100)"));

    player->onDisappear();
    pump();
    EXPECT_TRUE(player->isRemoved());
    EXPECT_EQ(player->getPosition(), Position(110, 100, 7));
}

// The same rules as with direct calls, here driven by the map. The second addThing is enough to
// move the creature: it also takes it off its former tile, which the hasThing check confirms.
TEST_F(CreatureTest, MapMoveOfOneSquareWalksOnTheNewTile)
{
    const auto creature = make();
    watch(creature, {"onAppear", "onDisappear", "onWalk"});
    g_map.addThing(creature, {100, 100, 7});
    creature->allowAppearWalk();
    g_map.addThing(creature, {100, 101, 7});
    pump();
    EXPECT_THAT(events(), ElementsAre("onAppear", "onWalk (100,100,7) (100,101,7)"));
    EXPECT_TRUE(creature->isWalking());
    EXPECT_EQ(creature->getTile(), g_map.getTile({100, 101, 7}));
    EXPECT_FALSE(g_map.getTile({100, 100, 7})->hasThing(creature));

    // Removal in the middle of a step must end the step too, not just take the creature off the
    // tile.
    g_map.removeThing(creature);
    pump();
    EXPECT_THAT(events(), ElementsAre("onDisappear"));
    EXPECT_FALSE(creature->isWalking());
    EXPECT_TRUE(creature->isRemoved());
}

// Scripts receive outfits as tables, the new one first. Changing the number of fields breaks the
// count of 24 here, a reminder that scripts see the change too.
TEST_F(CreatureTest, OutfitEventCarriesTheScriptForm)
{
    const auto creature = make();
    // The keys are counted with pairs because the length operator does not count named fields.
    // string.format raises an error when %d is given nil, so a missing type, head or mount would
    // leave described at nil and fail the comparison.
    lua(R"(described = nil
        function describe(self, new, old)
            local keys = 0
            for _ in pairs(new) do keys = keys + 1 end
            described = string.format('%d keys, type %d, head %d, mount %d, flying %s, old type %d',
                keys, new.type, new.head, new.mount, tostring(new.companionFlying), old.type)
        end)");
    g_lua.getGlobal("describe");
    creature->setLuaField("onOutfitChange");

    Outfit outfit;
    outfit.setId(kFourPhases);
    outfit.setHead(80);
    outfit.setMount(kDisplaced);
    outfit.setCompanionFlying(true);
    creature->setOutfit(outfit);
    g_lua.getGlobal("described");
    EXPECT_EQ(g_lua.popString(), "24 keys, type 2, head 80, mount 3, flying true, old type 1");
}

// A duration of zero or less sets the tint at once; a positive one starts a fade that is written
// every 100 ms.
TEST_F(CreatureTest, OutfitTintSetsAtOnceOrFadesInSteps)
{
    const auto creature = std::make_shared<Creature>();
    const Color red(1.0f, 0.0f, 0.0f, 1.0f);
    creature->setOutfitColor(red, 0);
    EXPECT_EQ(creature->getOutfitTint(), red);

    // From red to blue over 250 ms: the tint moves only on the 100 ms steps and lands on the target.
    const Color blue(0.0f, 0.0f, 1.0f, 0.5f);
    creature->setOutfitColor(blue, 250);
    EXPECT_EQ(creature->getOutfitTint(), red);
    advance(99);
    EXPECT_EQ(creature->getOutfitTint(), red);
    advance(1);
    // The first step is at 100 of 250 ms, a fraction of 0.4. Red falls from 1 to 0.6, blue rises
    // to 0.4 and alpha goes from 1 to 1 - 0.5 * 0.4 = 0.8.
    EXPECT_FLOAT_EQ(creature->getOutfitTint().r(), 0.6f);
    EXPECT_FLOAT_EQ(creature->getOutfitTint().b(), 0.4f);
    EXPECT_FLOAT_EQ(creature->getOutfitTint().a(), 0.8f);
    // The duration is no multiple of the step, so the fade ends on the step at 300 ms and must
    // give exactly the target, not a value beyond it.
    advance(200);
    EXPECT_EQ(creature->getOutfitTint(), blue);

    // A new tint replaces a fade in progress: the old fade never writes again.
    creature->setOutfitColor(red, 1000);
    // The old fade gets to take a step before it is replaced, and the wait afterwards is longer
    // than the 900 ms it had left.
    advance(100);
    creature->setOutfitColor(Color::white, -5);
    advance(1000);
    EXPECT_EQ(creature->getOutfitTint(), Color::white);
}

// The percent is the share of the duration that has passed, or 100 minus it: at 250 of 1,000 ms
// that is 25 or 75. A growing bar drops to 0 when it finishes, so it never rests at 100.
TEST_F(CreatureTest, ProgressBarCountsUpOrDownOnFiftyMillisecondSteps)
{
    const auto creature = std::make_shared<Creature>();
    struct Case
    {
        bool leftToRight;
        int64_t at;
        int percent;
    };
    // 1,000 ms bars, read at the steps: one grows from 0, the other shrinks from 100, both end at 0.
    const Case cases[] = {{true, 0, 0},    {true, 250, 25},  {true, 500, 50}, {true, 1000, 0},
                          {false, 0, 100}, {false, 250, 75}, {false, 950, 5}, {false, 1000, 0}};
    for (const bool leftToRight : {true, false}) {
        creature->setProgressBar(1000, leftToRight);
        int64_t now = 0;
        for (const Case& c : cases) {
            if (c.leftToRight != leftToRight)
                continue;
            // The table holds times since the start of the bar, but advance() takes a distance, so
            // the time already passed is subtracted.
            advance(c.at - now);
            now = c.at;
            EXPECT_EQ(creature->getProgressBarPercent(), c.percent) << leftToRight << " at " << c.at;
        }
    }

    // A zero duration stops a running bar at 0.
    creature->setProgressBar(1000, true);
    advance(500);
    creature->setProgressBar(0, true);
    EXPECT_EQ(creature->getProgressBarPercent(), 0);
    // Two more 50 ms steps would fall in this wait, so a timer left over from the stopped bar
    // would show itself here.
    advance(100);
    EXPECT_EQ(creature->getProgressBarPercent(), 0);
}

// The fallback is looked up through the current health colour, here the one for 20 percent.
// Because full transparency means unset, a transparent information colour can't be chosen on
// purpose.
TEST_F(CreatureTest, InformationColourFallsBackToTheHealthColourWhileUnset)
{
    const auto creature = std::make_shared<Creature>();
    creature->setHealthPercent(20);
    EXPECT_EQ(creature->getInformationColor(), creature->getHealthColor());
    const Color blue(0.0f, 0.0f, 1.0f, 1.0f);
    creature->setInformationColor(blue);
    EXPECT_EQ(creature->getInformationColor(), blue);
    // Fully transparent is "not set", whichever way it is written.
    creature->setInformationColor(Color(0.0f, 0.0f, 0.0f, 0.0f));
    EXPECT_EQ(creature->getInformationColor(), creature->getHealthColor());
    creature->setInformationColor(blue);
    creature->resetInformationColor();
    EXPECT_EQ(creature->getInformationColor(), creature->getHealthColor());
}
