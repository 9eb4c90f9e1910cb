#include "support/TestWorld.h"

#include "support/WalkSteps.h"

#include <optional>

using Step = WalkStep;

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
    map.fillFloor(position, groundId);
    map.addCreature(position, player);

    ServerMessage message;
    message.login(playerId).enterGame().mapDescription(position, map).textMessage(welcomeMode, welcome);
    return message;
}

std::vector<ServerMessage> TestWorld::answerWalk(const ClientRequest& request)
{
    std::vector<Step> steps;
    if (request.opcode == 0x64) {
        RequestReader reader(request.payload);
        reader.position();
        reader.u8();
        const int count = reader.u8();
        for (int i = 0; i < count; ++i)
            steps.push_back(autoWalkStep(reader.u8()).value_or(Step{}));
    } else if (const std::optional<Step> step = singleStep(request.opcode)) {
        steps.push_back(*step);
    }

    std::vector<ServerMessage> answers;
    for (const Step& step : steps) {
        if (step.dx == 0 && step.dy == 0)
            continue;
        WirePosition centre = position;
        position.x = uint16_t(position.x + step.dx);
        position.y = uint16_t(position.y + step.dy);
        TestMap map;
        map.fillFloor(position, groundId);
        ServerMessage message;
        message.creatureMove(playerId, position);
        // Each slice moves the client's centre one square: a diagonal step takes a row and a column.
        if (step.dy != 0) {
            message.mapSlice(step.dy < 0 ? 0 : 2, centre, map);
            centre.y = position.y;
        }
        if (step.dx != 0)
            message.mapSlice(step.dx > 0 ? 1 : 3, centre, map);
        answers.push_back(std::move(message));
    }
    return answers;
}
