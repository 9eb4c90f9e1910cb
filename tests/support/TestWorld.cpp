#include "support/TestWorld.h"

ServerMessage TestWorld::loginSequence(const std::string& characterName) const
{
    CreatureRecord player;
    player.id = playerId;
    player.type = 0;
    player.name = characterName;
    player.outfit = outfit;

    TestMap map;
    map.fillFloor(position, groundId);
    map.addCreature(position, player);

    ServerMessage message;
    message.login(playerId).enterGame().mapDescription(position, map).textMessage(welcomeMode, welcome);
    return message;
}
