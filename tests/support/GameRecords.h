#pragma once

#include <compare>
#include <cstdint>
#include <string>

// The records of the game protocol that the test server writes, with defaults that a client accepts.

/// A map position as the game protocol carries it: u16 x, u16 y, u8 z.
struct WirePosition
{
    uint16_t x = 0;
    uint16_t y = 0;
    uint8_t z = 0;
    auto operator<=>(const WirePosition&) const = default;
};

/// An outfit record. Look type 0 sends the item look type instead of the colours, and when that is 0
/// too the effect kind.
struct OutfitRecord
{
    uint16_t lookType = 1;
    uint8_t head = 0, body = 0, legs = 0, feet = 0, addons = 0;
    uint8_t headEffect = 0, bodyEffect = 0, legsEffect = 0, feetEffect = 0;
    uint16_t itemLookType = 0;
    uint8_t effectKind = 0;
    uint16_t mount = 0;
    uint8_t mountHead = 0, mountBody = 0, mountLegs = 0, mountFeet = 0;
    uint8_t mountHeadEffect = 0, mountBodyEffect = 0, mountLegsEffect = 0, mountFeetEffect = 0;
    uint16_t companion = 0;
    uint8_t companionFlying = 0;
    uint8_t footprint = 0;
    uint16_t wings = 0;
};

/// A creature record. `known` writes the short form of a creature the client already holds (no
/// identity, no special square, no emblem).
struct CreatureRecord
{
    bool known = false;
    uint32_t removeId = 0;
    uint32_t id = 0;
    uint8_t type = 0; ///< 0 player, 1 monster, 2 or 5 non-player character
    uint8_t nameHidden = 0;
    std::string name;
    uint8_t healthBarHidden = 0;
    uint8_t healthPercent = 100;
    uint8_t hasMana = 0;
    uint8_t manaPercent = 0;
    uint8_t dummy = 0;
    uint8_t direction = 2; ///< south
    OutfitRecord outfit;
    uint8_t lightIntensity = 0, lightColor = 0;
    uint16_t speed = 220;
    uint8_t skull = 0, shield = 0;
    uint8_t titleColor = 0;
    std::string title, titleStyling, titleShader;
    uint8_t textColor = 0;
    std::string text;
    uint8_t specialSquareColor = 0;
    uint8_t emblem = 255;
    uint8_t creatureType = 255;
    uint8_t icon = 255;
    uint8_t race = 0;
    uint8_t blocking = 1;
    uint8_t spectatable = 0;
};

/// The squares around the centre that a full map description covers: the awareness range the client
/// starts with, 8 north, 11 east, 9 south, 10 west.
struct DescribedRange
{
    int top = 8, right = 11, bottom = 9, left = 10;
};

/// The player's statistics, in the units of the wire (capacities in hundredths).
struct PlayerStatsRecord
{
    uint32_t health = 150, maxHealth = 150;
    uint32_t freeCapacity = 40000, totalCapacity = 40000;
    uint64_t money = 0, experience = 0;
    uint16_t level = 1;
    uint8_t levelPercent = 0, rebirth = 0;
    uint16_t experienceRate = 100;
    uint32_t mana = 50, maxMana = 50;
    uint16_t magicLevel = 0, baseMagicLevel = 0;
    uint8_t magicLevelPercent = 0;
    uint16_t soul = 100, maxSoul = 100, stamina = 2520, speed = 220, regenerationTime = 0, offlineTrainingTime = 0;
};

/// A talk message. What follows the mode byte depends on the mode: a position for 1, 2, 3, 5, 10, 12,
/// 36, 37, 40 and 41, a channel id for 7, 8 and 14, nothing for the others.
struct TalkRecord
{
    std::string speaker;
    uint32_t statementId = 0;
    uint16_t number1 = 0, number2 = 0;
    std::string string1, string2, string3;
    uint8_t mode = 1;
    WirePosition position;
    uint16_t channelId = 0;
    std::string text;
};
