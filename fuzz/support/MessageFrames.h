#pragma once

#include <cstdint>
#include <string>

/// The inputs of the game-message target: server messages in a row, each a byte counting the clock's
/// steps to let pass before it, its length (u16, little-endian) and its bytes. Bytes missing at the end
/// shorten the last message.
namespace messageframes {

constexpr int kStepMillis = 25;

inline std::string frame(const std::string& message, uint8_t steps = 0)
{
    const size_t length = message.size() < 0xFFFF ? message.size() : 0xFFFF;
    std::string out;
    out += char(steps);
    out += char(length & 0xFF);
    out += char(length >> 8);
    out.append(message, 0, length);
    return out;
}

} // namespace messageframes
