/*
 * Checks the values a LocalPlayer stores and the script events its setters raise. A test names the
 * events it cares about with watch(), calls setters and compares events() with the expected lines,
 * each made of the event's name and its arguments. events() hands over what was recorded since the
 * last call and forgets it, so a second call sees only newer events. Time moves only through
 * advance(), which makes the walk lock exact to the millisecond.
 */
#include "CreatureFixture.h"

#include "client/world/Item.h"
#include "client/world/LocalPlayer.h"

#include <functional>
#include <gmock/gmock.h>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives each test a new player that is on no map, made after the base fixture has set up the world
// it belongs to.
class LocalPlayerTest : public CreatureTest
{
protected:
    void SetUp() override
    {
        CreatureTest::SetUp();
        m_player = std::make_shared<LocalPlayer>();
    }

    std::shared_ptr<LocalPlayer> m_player;
};

// Each setter gets 5, 5 and 7. The first and last calls raise the event and the repeated 5 must
// stay silent, so exactly two lines are expected. An event lists the new values first and the old
// ones after them: health going from 5 to 7 of 100 gives "7 100 5 100".
TEST_F(LocalPlayerTest, StatisticSettersRaiseOncePerChange)
{
    using Setter = std::function<void(LocalPlayer&, double)>;
    struct Case
    {
        const char* event;
        // Takes a plain member function as well as a lambda. The lambdas supply a fixed second
        // argument, such as the maximum, or turn the double into an int.
        Setter set;
        const char* first;  // the event of the first value, 5
        const char* second; // the event of the second value, 7
    };
    const Case cases[] = {
        {"onHealthChange", [](LocalPlayer& p, double v) { p.setHealth(v, 100); }, "onHealthChange 5 100 -1 -1",
         "onHealthChange 7 100 5 100"},
        {"onFreeCapacityChange", &LocalPlayer::setFreeCapacity, "onFreeCapacityChange 5 -1",
         "onFreeCapacityChange 7 5"},
        {"onTotalCapacityChange", &LocalPlayer::setTotalCapacity, "onTotalCapacityChange 5 -1",
         "onTotalCapacityChange 7 5"},
        {"onMoneyChange", &LocalPlayer::setMoney, "onMoneyChange 5 -1", "onMoneyChange 7 5"},
        {"onExperienceChange", &LocalPlayer::setExperience, "onExperienceChange 5 -1", "onExperienceChange 7 5"},
        {"onExperienceRateChange", &LocalPlayer::setExperienceRate, "onExperienceRateChange 5 -1",
         "onExperienceRateChange 7 5"},
        {"onLevelChange", [](LocalPlayer& p, double v) { p.setLevel(v, 50); }, "onLevelChange 5 50 -1 -1",
         "onLevelChange 7 50 5 50"},
        {"onRebirthChange", &LocalPlayer::setRebirth, "onRebirthChange 5 -1", "onRebirthChange 7 5"},
        {"onManaChange", [](LocalPlayer& p, double v) { p.setMana(v, 10); }, "onManaChange 5 10 -1 -1",
         "onManaChange 7 10 5 10"},
        {"onMagicLevelChange", [](LocalPlayer& p, double v) { p.setMagicLevel(v, 1); }, "onMagicLevelChange 5 1 -1 -1",
         "onMagicLevelChange 7 1 5 1"},
        {"onBaseMagicLevelChange", &LocalPlayer::setBaseMagicLevel, "onBaseMagicLevelChange 5 -1",
         "onBaseMagicLevelChange 7 5"},
        {"onSoulChange", [](LocalPlayer& p, double v) { p.setSoul(v, 100); }, "onSoulChange 5 100 -1 -1",
         "onSoulChange 7 100 5 100"},
        {"onStaminaChange", &LocalPlayer::setStamina, "onStaminaChange 5 -1", "onStaminaChange 7 5"},
        {"onRegenerationChange", &LocalPlayer::setRegenerationTime, "onRegenerationChange 5 -1",
         "onRegenerationChange 7 5"},
        {"onOfflineTrainingChange", &LocalPlayer::setOfflineTrainingTime, "onOfflineTrainingChange 5 -1",
         "onOfflineTrainingChange 7 5"},
        {"onStatesChange", [](LocalPlayer& p, double v) { p.setStates(int(v)); }, "onStatesChange 5 0",
         "onStatesChange 7 5"},
        {"onSexChange", [](LocalPlayer& p, double v) { p.setSex(int(v)); }, "onSexChange 5 1", "onSexChange 7 5"},
        {"onVocationChange", [](LocalPlayer& p, double v) { p.setVocation(int(v)); }, "onVocationChange 5 0",
         "onVocationChange 7 5"},
    };
    for (const Case& c : cases) {
        // The first event shows the starting value as the old one, so a player used by an earlier
        // case would spoil it. Most statistics start at -1, but states and vocation start at 0 and
        // sex at 1.
        const auto player = std::make_shared<LocalPlayer>();
        watch(player, {c.event});
        c.set(*player, 5);
        c.set(*player, 5);
        c.set(*player, 7);
        EXPECT_THAT(events(), ElementsAre(c.first, c.second)) << c.event;
    }
}

TEST_F(LocalPlayerTest, HealthZeroLocksWalking)
{
    watch(m_player, {"onHealthChange"});
    m_player->setHealth(0, 0);
    EXPECT_THAT(events(), ElementsAre("onHealthChange 0 0 -1 -1"));
    EXPECT_TRUE(m_player->isWalkLocked());
    // The lock lasts 200 ms: it still holds at 199 and is gone one millisecond later.
    advance(199);
    EXPECT_TRUE(m_player->isWalkLocked());
    advance(1);
    EXPECT_FALSE(m_player->isWalkLocked());

    // A longer lock is not shortened.
    m_player->lockWalk(500);
    m_player->lockWalk(100);
    // At 400 ms the lock of 100 would be long over, so it is the earlier one of 500 that still
    // holds.
    advance(400);
    EXPECT_TRUE(m_player->isWalkLocked());
}

TEST_F(LocalPlayerTest, ManaSetsThePercentWithoutItsEvent)
{
    watch(m_player, {"onManaPercentChange", "onManaChange"});
    // A maximum of 0 must give 0 percent instead of a division by zero. With 30 of 40 the result
    // is 75.
    m_player->setMana(50, 0);
    EXPECT_EQ(m_player->getMana(), 50);
    EXPECT_EQ(m_player->getMaxMana(), 0);
    EXPECT_EQ(m_player->getManaPercent(), 0);
    m_player->setMana(30, 40);
    EXPECT_EQ(m_player->getManaPercent(), 75);
    EXPECT_EQ(m_player->getManaFillWidth(), 18);
    EXPECT_TRUE(m_player->hasManaPercent());
    // The percent event is watched too, so its absence from this list shows that setMana() changes
    // the percent without raising it.
    EXPECT_THAT(events(), ElementsAre("onManaChange 50 0 -1 -1", "onManaChange 30 40 50 0"));
}

TEST_F(LocalPlayerTest, BlessingsAlwaysRaisePremiumOnlyOnChange)
{
    watch(m_player, {"onBlessingsChange", "onPremiumChange"});
    m_player->setBlessings(3);
    m_player->setBlessings(3);
    m_player->setPremium(false);
    m_player->setPremium(true);
    m_player->setPremium(true);
    // The second setBlessings(3) is reported although nothing changed, with 3 as both new and old
    // value. A new player has no premium, so setPremium(false) is no change and raises nothing.
    EXPECT_THAT(events(), ElementsAre("onBlessingsChange 3 0", "onBlessingsChange 3 3", "onPremiumChange true"));
}

TEST_F(LocalPlayerTest, InventorySlotsAreGuarded)
{
    watch(m_player, {"onInventoryChange"});
    const ItemPtr item = Item::create(100);
    m_player->setInventoryItem(Qvc::InventorySlotArmor, item);
    m_player->setInventoryItem(Qvc::InventorySlotArmor, item);
    EXPECT_EQ(m_player->getInventoryItem(Qvc::InventorySlotArmor), item);
    m_player->setInventoryItem(Qvc::InventorySlotArmor, nullptr);
    // The arguments are the slot, the new item and the old one, with nil for an empty slot.
    // Putting the same item in again raises nothing.
    EXPECT_THAT(events(), ElementsAre("onInventoryChange 3 object nil", "onInventoryChange 3 nil object"));

    // A slot out of range is refused on writing and reads as empty.
    for (const int slot : {-1, 13, 1000}) {
        m_player->setInventoryItem(slot, item);
        EXPECT_EQ(m_player->getInventoryItem(slot), nullptr) << slot;
    }
    EXPECT_THAT(events(), IsEmpty());
    // Each bad slot was both written and read, yet there is one line per slot, so only one of the
    // two calls reports it.
    EXPECT_THAT(logged(Fw::LogError), ElementsAre("invalid slot", "invalid slot", "invalid slot"));
}

TEST_F(LocalPlayerTest, SkillsAreGuarded)
{
    watch(m_player, {"onSkillChange", "onBaseSkillChange"});
    // A skill that was never set reads -1, while an index out of range reads 0, as the checks on 8
    // and -1 below show.
    EXPECT_EQ(m_player->getSkillLevel(Qvc::Sword), -1);
    m_player->setSkill(Qvc::Sword, 10, 50);
    m_player->setSkill(Qvc::Sword, 10, 50);
    m_player->setBaseSkill(Qvc::Magic, 4);
    // Skill 7 is accepted just above, so 8 is the first index past the end.
    m_player->setSkill(8, 10, 50);
    m_player->setBaseSkill(-1, 3);
    // The event carries the skill, its new level and percent, then the old pair. The base level
    // has no percent and so one value of each.
    EXPECT_THAT(events(), ElementsAre("onSkillChange 2 10 50 -1 -1", "onBaseSkillChange 7 4 -1"));
    EXPECT_EQ(m_player->getSkillLevel(Qvc::Sword), 10);
    EXPECT_EQ(m_player->getSkillLevelPercent(Qvc::Sword), 50);
    EXPECT_EQ(m_player->getSkillBaseLevel(Qvc::Magic), 4);
    EXPECT_EQ(m_player->getSkillLevel(8), 0);
    EXPECT_EQ(m_player->getSkillBaseLevel(-1), 0);
    EXPECT_THAT(logged(Fw::LogError), ElementsAre("invalid skill", "invalid skill"));
}
