#include "support/TestWorld.h"

#include <optional>

namespace {

struct Step
{
    int dx = 0;
    int dy = 0;
};

/// The single-step requests, North to NorthWest.
std::optional<Step> singleStep(uint16_t opcode)
{
    switch (opcode) {
    case 0x65:
        return Step{0, -1};
    case 0x66:
        return Step{1, 0};
    case 0x67:
        return Step{0, 1};
    case 0x68:
        return Step{-1, 0};
    case 0x6A:
        return Step{1, -1};
    case 0x6B:
        return Step{1, 1};
    case 0x6C:
        return Step{-1, 1};
    case 0x6D:
        return Step{-1, -1};
    default:
        return std::nullopt;
    }
}

/// An auto-walk's step code: counter-clockwise from East = 1; anything else stands still.
Step autoWalkStep(uint8_t code)
{
    static constexpr Step kSteps[] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    return code >= 1 && code <= 8 ? kSteps[code - 1] : Step{};
}

} // namespace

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
            steps.push_back(autoWalkStep(reader.u8()));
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
