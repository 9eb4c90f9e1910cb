// The game protocol's parse dispatcher over one server message: every record is either handled or
// ends the message with the protocol's log line; nothing reads outside the message or throws out.
// A small thing-type file is loaded, so items, creatures, effects and missiles reach the map.

#include "client/game/Game.h"
#include "client/game/ProtocolGame.h"
#include "client/world/Map.h"
#include "client/world/ThingTypeManager.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/net/InputMessage.h"
#include "framework/resources/FileStream.h"
#include "support/DatWriter.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

class AllSourcesView : public MapViewSink
{
public:
    void onTileUpdate(const Position&) override {}
    void onMapCenterChange(const Position&) override {}
};

int64_t s_now = 0;

void loadWorld()
{
    // Every timed thing of the world runs on the process-wide clock; here it is driven.
    g_clock = Clock([] { return s_now; });
    g_clock.update();
    DatWriter dat;
    dat.item().value(0, 100).group({});
    dat.item().flag(5).group({});
    dat.item().flag(10).group({});
    dat.item().group({});
    dat.creature().group({});
    dat.creature().group({});
    dat.effect().group({.phases = 2, .durations = {{100, 100}, {100, 100}}});
    dat.missile().group({.patternX = 3, .patternY = 3});
    g_things.init();
    if (!g_things.loadDat(std::make_shared<FileStream>("Velmora.dat", dat.plain()), "Velmora.dat"))
        std::abort();
    g_map.init();
    g_map.setMapView(std::make_shared<AllSourcesView>());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > size_t(InputMessage::BUFFER_MAXSIZE - InputMessage::MAX_HEADER_SIZE))
        return 0;
    static const bool loaded = (loadWorld(), true);
    (void)loaded;
    static Game game(g_clock, g_dispatcher);

    // A fresh protocol per message, as after a login; without a connection its answers go nowhere.
    auto protocol = std::make_shared<ProtocolGame>(game);
    auto message = std::make_shared<InputMessage>();
    message->setBuffer(std::string(reinterpret_cast<const char*>(data), size));
    protocol->parseMessage(message);
    if (message->getReadSize() < 0 || message->getUnreadSize() < 0)
        std::abort();
    game.processDisconnect();
    game.resetGameStates();
    // Whatever the message left runs out and leaves the map, so inputs stay independent.
    g_map.clean();
    s_now += 3'600'000'000;
    g_clock.update();
    g_dispatcher.poll();
    g_dispatcher.poll();
    return 0;
}
