#pragma once

#include "support/ClientRequest.h"
#include "support/LoginPacket.h"
#include "support/SampleMap.h"
#include "support/ServerMessage.h"
#include "support/WalkSteps.h"

#include <cstdint>
#include <string>
#include <vector>

/// The one login the sample world takes. Sample values, written down for the sample's modules in
/// tools/sample/README.md; the password is never printed.
struct SampleLogin
{
    std::string account = "sample";
    std::string password = "sample";
    std::string character = "Sample Knight";
};

/// The sample world that velmora_test_server serves: the sample map, the character, a few slimes that
/// wander, a chest to open. It answers the login and the requests of one client at a time with the
/// server messages to send; it does no networking itself and is not thread-safe.
class SampleWorld
{
public:
    static constexpr WirePosition kStart{120, 120, 7};
    static constexpr uint32_t kPlayerId = 0x10000001, kFirstSlimeId = 0x40000001;
    static constexpr int kSlimes = 3;
    static constexpr uint16_t kChestCapacity = 8;

    explicit SampleWorld(SampleLogin login = {});

    /// The login sequence for the sample's account, password and character; a login error for any
    /// other (the client then ends the connection). A new login starts with no container open.
    ServerMessage login(const LoginPacket& packet);
    /// The sample's account, password and character.
    bool accepts(const LoginPacket& packet) const;
    /// The answers to a request: walks and auto-walks (each step, or a walk cancel where the way is
    /// blocked), talk echoed back, the chest opened and closed. Nothing for other requests.
    std::vector<ServerMessage> answer(const ClientRequest& request);
    /// Moves each slime one step, at random within a few squares of where it started; the moves that
    /// the client sees come back as messages.
    std::vector<ServerMessage> wander();

    const WirePosition& playerPosition() const { return m_player; }
    std::vector<WirePosition> slimePositions() const;
    const SampleMap& map() const { return m_map; }

private:
    struct Slime
    {
        uint32_t id = 0;
        WirePosition home, position;
        uint8_t direction = 2;
    };

    std::vector<ServerMessage> walk(const std::vector<WalkStep>& steps);
    ServerMessage talk(const ClientRequest& request) const;
    ServerMessage use(const ClientRequest& request) const;
    /// A square free for the character or a slime: walkable and with no creature on it.
    bool free(const WirePosition& position) const;
    /// Seen by the client: within the squares a map description around the character covers.
    bool visible(const WirePosition& position) const;
    /// The whole map with its creatures, as descriptions and slices read it.
    TestMap describedMap(bool playerIsNew) const;
    uint32_t random();

    SampleLogin m_login;
    SampleMap m_map;
    WirePosition m_player = kStart;
    uint8_t m_playerDirection = 2;
    std::vector<Slime> m_slimes;
    uint32_t m_seed = 0x2545F491;
};
