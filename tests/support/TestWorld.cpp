/*
 * Composes the server's messages for a login and for walking from the struct's fields. Both
 * methods build a fresh map around the current position, and walking moves that position, so a
 * later login starts where the character stopped.
 */
#include "support/TestWorld.h"

#include "support/WalkSteps.h"

ServerMessage TestWorld::loginSequence(const std::string& characterName) const
{
    CreatureRecord player;
    player.id = playerId;
    player.type = 0;
    player.name = characterName;
    player.outfit = outfit;
    player.lightIntensity = lightIntensity;
    player.lightColor = lightColor;

    TestMap map;
    // The ground goes in first, because things keep the order in which they are added.
    map.fillFloor(position, groundId);
    map.addCreature(position, player);

    ServerMessage message;
    message.login(playerId).enterGame().mapDescription(position, map).textMessage(welcomeMode, welcome);
    return message;
}

std::vector<ServerMessage> TestWorld::answerWalk(const ClientRequest& request)
{
    std::vector<ServerMessage> answers;
    for (const WalkStep& step : requestedSteps(request)) {
        const WirePosition from = position;
        position.x = uint16_t(position.x + step.dx);
        position.y = uint16_t(position.y + step.dy);
        // The position is already the new square here, so the ground covers the view after the
        // step.
        TestMap map;
        map.fillFloor(position, groundId);
        answers.push_back(ServerMessage().playerStep(playerId, from, position, map));
    }
    return answers;
}
