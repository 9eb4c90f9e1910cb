#pragma once

#include <cstdint>

/// The game's enumerations. Scripts see them as plain numbers and the wire carries them as single
/// bytes, so they are plain enumerations with fixed values.
namespace Qvc {

enum Direction : int32_t
{
    North = 0,
    East = 1,
    South = 2,
    West = 3,
    NorthEast = 4,
    SouthEast = 5,
    SouthWest = 6,
    NorthWest = 7,
    InvalidDirection = 8,
};

/// Speech and text message modes; the protocol groups them by what follows the mode byte.
enum MessageMode : uint8_t
{
    MessageNone = 0,
    MessageSay = 1,
    MessageWhisper = 2,
    MessageYell = 3,
    MessagePrivateFrom = 4,
    MessagePrivateTo = 5,
    MessageChannelManagement = 6,
    MessageChannel = 7,
    MessageChannelHighlight = 8,
    MessageSpell = 9,
    MessageNpcFrom = 10,
    MessageNpcTo = 11,
    MessageGamemasterBroadcast = 12,
    MessageGamemasterChannel = 13,
    MessageGamemasterPrivateFrom = 14,
    MessageGamemasterPrivateTo = 15,
    MessageLogin = 16,
    MessageWarning = 17,
    MessageGame = 18,
    MessageFailure = 19,
    MessageLook = 20,
    MessageDamageDealed = 23,
    MessageDamageReceived = 24,
    MessageHeal = 25,
    MessageExp = 26,
    MessageDamageOthers = 27,
    MessageHealOthers = 28,
    MessageExpOthers = 29,
    MessageStatus = 30,
    MessageLoot = 31,
    MessageTradeNpc = 32,
    MessageGuild = 33,
    MessagePartyManagement = 34,
    MessageParty = 35,
    MessageBarkLow = 36,
    MessageBarkLoud = 37,
    MessageReport = 38,
    MessageHotkeyUse = 39,
    MessageMonsterSay = 40,
    MessageMonsterYell = 41,
    MessageInvalid = 255,
};

enum ChaseModes : int32_t
{
    DontChase = 0,
    ChaseOpponent = 1,
};

enum PVPModes : int32_t
{
    WhiteDove = 0,
    WhiteHand = 1,
    YellowHand = 2,
    RedFist = 3,
};

/// Indexes of the local player's skill arrays; 0 to 7 are valid.
enum Skill : int32_t
{
    Fist = 0,
    Club = 1,
    Sword = 2,
    Axe = 3,
    Distance = 4,
    Shielding = 5,
    Fishing = 6,
    Magic = 7,
    LastSkill = 8,
};

/// Indexes of the local player's inventory; values below 13 are valid.
enum InventorySlot : int32_t
{
    InventorySlotHead = 0,
    InventorySlotNecklace = 1,
    InventorySlotBackpack = 2,
    InventorySlotArmor = 3,
    InventorySlotRight = 4,
    InventorySlotLeft = 5,
    InventorySlotLegs = 6,
    InventorySlotFeet = 7,
    InventorySlotRing = 8,
    InventorySlotAmmo = 9,
    InventorySlotPurse = 10,
    InventorySlotExt1 = 11,
    InventorySlotExt2 = 12,
    LastInventorySlot = 13,
};

/// Who caused an effect or shot a missile; the map view draws each source by its own switch.
enum EffectSource : uint8_t
{
    EffectSourceOwn = 0,
    EffectSourceOthers = 1,
    EffectSourceCreatures = 2,
    EffectSourceNeutral = 3,
};

enum PathFindResult : int32_t
{
    PathFindResultOk = 0,
    PathFindResultSamePosition = 1,
    PathFindResultImpossible = 2,
    PathFindResultTooFar = 3,
    PathFindResultNoWay = 4,
};

} // namespace Qvc
