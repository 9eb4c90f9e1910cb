#pragma once

#include "support/ClientRequest.h"

#include <cstdint>
#include <optional>
#include <vector>

/// A step on the map, in squares east and south.
struct WalkStep
{
    int dx = 0;
    int dy = 0;
};

/// The step of a single-step request, 0x65 to 0x6D: north, east, south, west, then north-east,
/// south-east, south-west and north-west (0x69 is a stop, no step).
inline std::optional<WalkStep> singleStep(uint16_t opcode)
{
    switch (opcode) {
    case 0x65:
        return WalkStep{0, -1};
    case 0x66:
        return WalkStep{1, 0};
    case 0x67:
        return WalkStep{0, 1};
    case 0x68:
        return WalkStep{-1, 0};
    case 0x6A:
        return WalkStep{1, -1};
    case 0x6B:
        return WalkStep{1, 1};
    case 0x6C:
        return WalkStep{-1, 1};
    case 0x6D:
        return WalkStep{-1, -1};
    default:
        return std::nullopt;
    }
}

/// An auto-walk's step code: counter-clockwise from East = 1; no step for any other code.
inline std::optional<WalkStep> autoWalkStep(uint8_t code)
{
    static constexpr WalkStep kSteps[] = {{1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    if (code < 1 || code > 8)
        return std::nullopt;
    return kSteps[code - 1];
}

/// The steps a walk request asks for: each valid code of an auto-walk (0x64), the one step of a
/// single-step request, none for any other request. A request cut short throws std::out_of_range.
inline std::vector<WalkStep> requestedSteps(const ClientRequest& request)
{
    std::vector<WalkStep> steps;
    if (request.opcode == 0x64) {
        RequestReader reader(request.payload);
        reader.position();
        reader.u8();
        const int count = reader.u8();
        for (int i = 0; i < count; ++i)
            if (const std::optional<WalkStep> step = autoWalkStep(reader.u8()))
                steps.push_back(*step);
    } else if (const std::optional<WalkStep> step = singleStep(request.opcode)) {
        steps.push_back(*step);
    }
    return steps;
}
