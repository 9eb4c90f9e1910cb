// The game protocol's parse dispatcher over one server message: every record is either handled or
// ends the message with the protocol's log line; nothing reads outside the message or throws out.

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/net/InputMessage.h"

#include <cstdlib>
#include <memory>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(InputMessage::BUFFER_MAXSIZE - InputMessage::MAX_HEADER_SIZE))
        return 0;
    static Clock clock([] { return int64_t(0); });
    static EventDispatcher dispatcher(clock);
    static Game game(clock, dispatcher);

    // A fresh protocol per message, as after a login; without a connection its answers go nowhere.
    auto protocol = std::make_shared<ProtocolGame>(game);
    auto message = std::make_shared<InputMessage>();
    message->setBuffer(std::string(reinterpret_cast<const char*>(data), size));
    protocol->parseMessage(message);
    if (message->getReadSize() < 0 || message->getUnreadSize() < 0)
        std::abort();
    game.processDisconnect();
    game.resetGameStates();
    return 0;
}
