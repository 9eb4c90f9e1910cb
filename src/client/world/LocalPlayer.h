#pragma once

#include "client/world/PathFindResult.h"
#include "client/world/Player.h"

#include <array>
#include <string>
#include <vector>

/// The creature of the player who is logged in, with everything the server tells only its owner:
/// statistics, skills, inventory and account state. Every setter that changes a value raises a
/// script event on the player; the statistics start at -1 so the server's first value always does.
class LocalPlayer : public Player
{
public:
    static constexpr int kInventorySlots = Qvc::LastInventorySlot;
    static constexpr int kSkills = Qvc::LastSkill;

    bool isLocalPlayer() const override { return true; }

    // Walking ahead of the server
    /// Whether the player may start a step now: not locked (unless `ignoreLock`), able to move, no
    /// step waiting for the server, and no step running unless it is the server's or an auto-walk's.
    bool canWalk(Qvc::Direction direction, bool ignoreLock = false) const;
    /// Moves the player's picture one step ahead of the server, from the last square walked to.
    void preWalk(Qvc::Direction direction);
    /// Walks to a distant square: the path is searched away from the main thread and sent by the
    /// game when found; long paths go in pieces. False while spectating.
    bool autoWalk(const Position& destination, bool flag = false, bool retry = false);
    void stopAutoWalk();
    /// The server refused a step: the steps walked ahead are taken back, and a refused auto-walk is
    /// searched again after a pause; otherwise "onCancelWalk" is raised.
    void cancelWalk(Qvc::Direction direction);
    /// Schedules the auto-walk's next try; false when not auto-walking or out of tries.
    bool retryAutoWalk();
    void lockWalk(int millis);
    void unlockWalk() { m_walkLockExpiration = 0; }
    bool isWalkLocked() const;
    bool isAutoWalking() const { return m_autoWalkDestination.isValid(); }
    bool isPreWalking() const override { return !m_preWalkPositions.empty(); }
    /// The square walked to ahead of the server (`last`), or the one before it; the creature's
    /// position while nothing is pre-walked.
    Position getPrewalkingPosition(bool last = false) const override;
    bool isServerWalking() const override { return m_serverWalking; }
    /// Set by the game when it sends a step the server is expected to confirm.
    void setServerWalking(bool serverWalking) { m_serverWalking = serverWalking; }
    void finishServerWalking() { m_serverWalking = false; }
    const Position& getAutoWalkDestination() const { return m_autoWalkDestination; }
    /// Whether the square lies inside the area the map keeps around the player, on its floor.
    bool hasSight(const Position& pos) const;

    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    /// A step the server ordered; a step already walked ahead is only confirmed.
    void walk(const Position& oldPos, const Position& newPos) override;
    void stopWalk() override;
    /// A step ends on the update that finds its time over, unless squares are walked ahead of the
    /// server: then it keeps its final picture until the server answers.
    void updateWalk() override;
    void terminateWalk() override;
    void updateWalkOffset(uint8_t pixels) override;
    PointF getWalkOffsetAt(float progress) const override;

    void setHealth(double health, double maxHealth);
    void setFreeCapacity(double freeCapacity);
    void setTotalCapacity(double totalCapacity);
    void setMoney(double money);
    void setExperience(double experience);
    void setExperienceRate(double rate);
    void setLevel(double level, double levelPercent);
    void setRebirth(double rebirth);
    void setMana(double mana, double maxMana);
    void setMagicLevel(double magicLevel, double magicLevelPercent);
    void setBaseMagicLevel(double baseMagicLevel);
    void setSoul(double soul, double maxSoul);
    void setStamina(double stamina);
    void setRegenerationTime(double regenerationTime);
    void setOfflineTrainingTime(double offlineTrainingTime);
    void setSkill(int skill, int level, int levelPercent);
    void setBaseSkill(int skill, int baseLevel);
    void setStates(int states);
    void setSex(int sex);
    void setVocation(int vocation);
    /// Raises its event on every call, also with the stored value.
    void setBlessings(int blessings);
    void setPremium(bool premium);
    void setInventoryItem(int slot, const ItemPtr& item);
    void setKnown(bool known) { m_known = known; }
    void setPending(bool pending) { m_pending = pending; }
    void setAccess(bool access) { m_access = access; }
    void setCompanionName(const std::string& name) { m_companionName = name; }
    void setReferencePosition(const Position& position) { m_referencePosition = position; }

    double getHealth() const { return m_health; }
    double getMaxHealth() const { return m_maxHealth; }
    double getFreeCapacity() const { return m_freeCapacity; }
    double getTotalCapacity() const { return m_totalCapacity; }
    double getMoney() const { return m_money; }
    double getExperience() const { return m_experience; }
    double getExperienceRate() const { return m_experienceRate; }
    double getLevel() const { return m_level; }
    double getLevelPercent() const { return m_levelPercent; }
    double getRebirth() const { return m_rebirth; }
    double getMana() const { return m_mana; }
    double getMaxMana() const { return m_maxMana; }
    double getMagicLevel() const { return m_magicLevel; }
    double getMagicLevelPercent() const { return m_magicLevelPercent; }
    double getBaseMagicLevel() const { return m_baseMagicLevel; }
    double getSoul() const { return m_soul; }
    double getMaxSoul() const { return m_maxSoul; }
    double getStamina() const { return m_stamina; }
    double getRegenerationTime() const { return m_regenerationTime; }
    double getOfflineTrainingTime() const { return m_offlineTrainingTime; }
    /// 0 for a skill outside the table.
    int getSkillLevel(int skill) const;
    int getSkillBaseLevel(int skill) const;
    int getSkillLevelPercent(int skill) const;
    int getStates() const { return m_states; }
    int getSex() const { return m_sex; }
    int getVocation() const { return m_vocation; }
    int getBlessings() const { return m_blessings; }
    bool isPremium() const { return m_premium; }
    bool isKnown() const { return m_known; }
    bool isPending() const { return m_pending; }
    bool isAccess() const { return m_access; }
    /// Empty for an empty slot and for a slot outside the inventory.
    ItemPtr getInventoryItem(int slot) const;
    const std::string& getCompanionName() const { return m_companionName; }
    const Position& getReferencePosition() const { return m_referencePosition; }

protected:
    /// Where the running auto-walk goes; valid while auto-walking.
    Position m_autoWalkDestination;
    /// The end of the path piece being walked when it falls short of the destination.
    Position m_lastAutoWalkPosition;
    int m_autoWalkRetries = 0;
    bool m_autoWalkFlag = false;
    /// Clears `m_serverWalking` a little after the server's step ended.
    ScheduledEventPtr m_serverWalkEndEvent;
    /// A retry or continuation of the auto-walk.
    ScheduledEventPtr m_autoWalkEvent;
    /// Frame-clock ms until which walking is locked; 0: unlocked.
    int64_t m_walkLockExpiration = 0;
    /// Squares stepped to ahead of the server, oldest first.
    std::vector<Position> m_preWalkPositions;
    /// A step ordered by the server is walked, or one the game sent is expected to be.
    bool m_serverWalking = false;

private:
    /// The auto-walk's path search answered; `flag` and `retry` are those of the search's request.
    void onAutoWalkPath(const PathFindResultPtr& result, bool flag, bool retry);
    /// Gives the auto-walk up and tells the scripts why.
    void failAutoWalk(Qvc::PathFindResult status);
    void requestVisibleTilesCacheUpdate();

    /// Stores one statistic and raises "on<Name>Change"(new, old) when it changed.
    void setStatistic(double& field, double value, const char* event);
    /// Stores a pair of statistics and raises the event with both new and both old values when
    /// either changed.
    void setStatisticPair(double& first, double& second, double firstValue, double secondValue, const char* event);
    void setInteger(int& field, int value, const char* event);
    static bool validSkill(int skill);

    std::array<ItemPtr, kInventorySlots> m_inventory;
    Position m_referencePosition;
    std::array<int, kSkills> m_skillLevel{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, kSkills> m_skillBaseLevel{-1, -1, -1, -1, -1, -1, -1, -1};
    std::array<int, kSkills> m_skillLevelPercent{-1, -1, -1, -1, -1, -1, -1, -1};
    std::string m_companionName;
    int m_states = 0;
    int m_sex = 1;
    int m_vocation = 0;
    int m_blessings = 0;
    bool m_premium = false;
    bool m_known = false;
    bool m_pending = false;
    bool m_access = false;
    double m_health = -1, m_maxHealth = -1;
    double m_freeCapacity = -1, m_totalCapacity = -1;
    double m_money = -1;
    double m_experience = -1, m_experienceRate = -1;
    double m_level = -1, m_levelPercent = -1;
    double m_rebirth = -1;
    double m_mana = -1, m_maxMana = -1;
    double m_magicLevel = -1, m_magicLevelPercent = -1, m_baseMagicLevel = -1;
    double m_soul = -1, m_maxSoul = -1;
    double m_stamina = -1;
    double m_regenerationTime = -1;
    double m_offlineTrainingTime = -1;
};
