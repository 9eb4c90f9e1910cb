#pragma once

#include "support/ClientRequest.h"
#include "support/ServerMessage.h"

#include <cstdint>
#include <string>
#include <vector>

/// A small world to log a character into: a floor of one ground item around the character, the
/// character itself as a player creature, and a welcome text.
struct TestWorld
{
    WirePosition position{100, 100, 7};
    uint32_t playerId = 0x10000001;
    uint16_t groundId = 100; ///< the first item id of a thing-type file
    OutfitRecord outfit;
    uint8_t lightIntensity = 0, lightColor = 0; ///< the character's own light
    uint8_t welcomeMode = 20;                   ///< a text message mode that carries the text alone
    std::string welcome = "Welcome to Velmora.";

    /// The login sequence for a character of this name: login (0x17), enter game (0x0F), the full map
    /// description with the character on its square (0x64), the welcome text (0xB4).
    ServerMessage loginSequence(const std::string& characterName) const;

    /// The answer to a walk request of the character (one step, 0x65 to 0x6D, or an auto-walk, 0x64):
    /// per step one message with the character's move (0x6D) and the map slices the step brings into
    /// view. Nothing for any other request. `position` follows the character.
    std::vector<ServerMessage> answerWalk(const ClientRequest& request);
};
