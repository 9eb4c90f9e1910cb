#pragma once

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "support/ManualClock.h"

#include <cctype>
#include <memory>
#include <string>
#include <vector>

namespace gametest {

/// Bytes from spaced hexadecimal pairs: "6A 00".
inline std::string hex(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size();) {
        if (std::isspace(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        bytes += char(std::stoi(text.substr(i, 2), nullptr, 16));
        i += 2;
    }
    return bytes;
}

/// Spaced upper-case hexadecimal pairs of the bytes, for readable failures.
inline std::string toHex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    for (const char c : bytes) {
        if (!text.empty())
            text += ' ';
        text += digits[(uint8_t(c) >> 4) & 15];
        text += digits[uint8_t(c) & 15];
    }
    return text;
}

/// A game protocol whose requests are kept as their bodies instead of going out.
class CapturingProtocol : public ProtocolGame
{
public:
    using ProtocolGame::ProtocolGame;

    void send(const OutputMessagePtr& message) override
    {
        sent.push_back(message->getBuffer());
        message->reset();
    }

    std::vector<std::string> sent;
};

/// A game of its own on a driven clock and dispatcher, so that tests leave `g_game` alone.
struct GameHarness
{
    ManualClock clock;
    EventDispatcher dispatcher{clock};
    Game game{clock, dispatcher};

    /// Advances the clock and runs what fell due.
    void advance(int millis)
    {
        clock.advanceMillis(millis);
        dispatcher.poll();
    }
};

/// How many lines logged from entry `start` of the history on hold the text.
inline int loggedSince(size_t start, const std::string& text)
{
    const auto history = g_logger.history();
    int count = 0;
    for (size_t i = start; i < history.size(); ++i)
        count += history[i].line.find(text) != std::string::npos;
    return count;
}

inline InputMessagePtr message(const std::string& bytes)
{
    auto msg = std::make_shared<InputMessage>();
    msg->setBuffer(bytes);
    return msg;
}

} // namespace gametest
