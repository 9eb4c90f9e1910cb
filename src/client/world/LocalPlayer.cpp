#include "client/world/LocalPlayer.h"

#include "client/world/Item.h"
#include "client/world/WorldLuaValues.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"

#include <cmath>

namespace {

/// How long walking stays locked after the player's health reaches 0, in ms.
constexpr int kDeathWalkLock = 200;

/// The low 8 bits of int(mana / maxMana x 100); 0 where the quotient is no number (maximum 0).
uint8_t manaPercentOf(double mana, double maxMana)
{
    const double percent = mana / maxMana * 100.0;
    if (!std::isfinite(percent) || std::abs(percent) >= 2147483648.0)
        return 0;
    return static_cast<uint8_t>(static_cast<int>(percent));
}

} // namespace

void LocalPlayer::setStatistic(double& field, double value, const char* event)
{
    if (field == value)
        return;
    const double old = field;
    field = value;
    callLuaField<void>(event, value, old);
}

void LocalPlayer::setStatisticPair(double& first, double& second, double firstValue, double secondValue,
                                   const char* event)
{
    if (first == firstValue && second == secondValue)
        return;
    const double oldFirst = first;
    const double oldSecond = second;
    first = firstValue;
    second = secondValue;
    callLuaField<void>(event, firstValue, secondValue, oldFirst, oldSecond);
}

void LocalPlayer::setInteger(int& field, int value, const char* event)
{
    if (field == value)
        return;
    const int old = field;
    field = value;
    callLuaField<void>(event, value, old);
}

void LocalPlayer::setHealth(double health, double maxHealth)
{
    if (m_health == health && m_maxHealth == maxHealth)
        return;
    setStatisticPair(m_health, m_maxHealth, health, maxHealth, "onHealthChange");

    if (health == 0) {
        if (isPreWalking())
            stopWalk();
        lockWalk(kDeathWalkLock);
    }
}

void LocalPlayer::setFreeCapacity(double freeCapacity)
{
    setStatistic(m_freeCapacity, freeCapacity, "onFreeCapacityChange");
}

void LocalPlayer::setTotalCapacity(double totalCapacity)
{
    setStatistic(m_totalCapacity, totalCapacity, "onTotalCapacityChange");
}

void LocalPlayer::setMoney(double money)
{
    setStatistic(m_money, money, "onMoneyChange");
}

void LocalPlayer::setExperience(double experience)
{
    setStatistic(m_experience, experience, "onExperienceChange");
}

void LocalPlayer::setExperienceRate(double rate)
{
    setStatistic(m_experienceRate, rate, "onExperienceRateChange");
}

void LocalPlayer::setLevel(double level, double levelPercent)
{
    setStatisticPair(m_level, m_levelPercent, level, levelPercent, "onLevelChange");
}

void LocalPlayer::setRebirth(double rebirth)
{
    setStatistic(m_rebirth, rebirth, "onRebirthChange");
}

void LocalPlayer::setMana(double mana, double maxMana)
{
    if (m_mana == mana && m_maxMana == maxMana)
        return;
    // The bar follows the exact values; scripts learn of them through onManaChange alone.
    m_manaPercent = manaPercentOf(mana, maxMana);
    m_hasManaPercent = true;
    setManaFill(m_manaPercent);
    setStatisticPair(m_mana, m_maxMana, mana, maxMana, "onManaChange");
}

void LocalPlayer::setMagicLevel(double magicLevel, double magicLevelPercent)
{
    setStatisticPair(m_magicLevel, m_magicLevelPercent, magicLevel, magicLevelPercent, "onMagicLevelChange");
}

void LocalPlayer::setBaseMagicLevel(double baseMagicLevel)
{
    setStatistic(m_baseMagicLevel, baseMagicLevel, "onBaseMagicLevelChange");
}

void LocalPlayer::setSoul(double soul, double maxSoul)
{
    setStatisticPair(m_soul, m_maxSoul, soul, maxSoul, "onSoulChange");
}

void LocalPlayer::setStamina(double stamina)
{
    setStatistic(m_stamina, stamina, "onStaminaChange");
}

void LocalPlayer::setRegenerationTime(double regenerationTime)
{
    setStatistic(m_regenerationTime, regenerationTime, "onRegenerationChange");
}

void LocalPlayer::setOfflineTrainingTime(double offlineTrainingTime)
{
    setStatistic(m_offlineTrainingTime, offlineTrainingTime, "onOfflineTrainingChange");
}

bool LocalPlayer::validSkill(int skill)
{
    return skill >= 0 && skill < kSkills;
}

void LocalPlayer::setSkill(int skill, int level, int levelPercent)
{
    if (!validSkill(skill)) {
        g_logger.error("invalid skill");
        return;
    }
    const int oldLevel = m_skillLevel[skill];
    const int oldPercent = m_skillLevelPercent[skill];
    if (oldLevel == level && oldPercent == levelPercent)
        return;
    m_skillLevel[skill] = level;
    m_skillLevelPercent[skill] = levelPercent;
    callLuaField<void>("onSkillChange", skill, level, levelPercent, oldLevel, oldPercent);
}

void LocalPlayer::setBaseSkill(int skill, int baseLevel)
{
    if (!validSkill(skill)) {
        g_logger.error("invalid skill");
        return;
    }
    const int old = m_skillBaseLevel[skill];
    if (old == baseLevel)
        return;
    m_skillBaseLevel[skill] = baseLevel;
    callLuaField<void>("onBaseSkillChange", skill, baseLevel, old);
}

int LocalPlayer::getSkillLevel(int skill) const
{
    return validSkill(skill) ? m_skillLevel[skill] : 0;
}

int LocalPlayer::getSkillBaseLevel(int skill) const
{
    return validSkill(skill) ? m_skillBaseLevel[skill] : 0;
}

int LocalPlayer::getSkillLevelPercent(int skill) const
{
    return validSkill(skill) ? m_skillLevelPercent[skill] : 0;
}

void LocalPlayer::setStates(int states)
{
    setInteger(m_states, states, "onStatesChange");
}

void LocalPlayer::setSex(int sex)
{
    setInteger(m_sex, sex, "onSexChange");
}

void LocalPlayer::setVocation(int vocation)
{
    setInteger(m_vocation, vocation, "onVocationChange");
}

void LocalPlayer::setBlessings(int blessings)
{
    const int old = m_blessings;
    m_blessings = blessings;
    callLuaField<void>("onBlessingsChange", blessings, old);
}

void LocalPlayer::setPremium(bool premium)
{
    if (m_premium == premium)
        return;
    m_premium = premium;
    callLuaField<void>("onPremiumChange", premium);
}

void LocalPlayer::setInventoryItem(int slot, const ItemPtr& item)
{
    if (slot < 0 || slot >= kInventorySlots) {
        g_logger.error("invalid slot");
        return;
    }
    if (m_inventory[slot] == item)
        return;
    const ItemPtr old = m_inventory[slot];
    m_inventory[slot] = item;
    callLuaField<void>("onInventoryChange", slot, item, old);
}

ItemPtr LocalPlayer::getInventoryItem(int slot) const
{
    if (slot < 0 || slot >= kInventorySlots)
        return nullptr;
    return m_inventory[slot];
}
