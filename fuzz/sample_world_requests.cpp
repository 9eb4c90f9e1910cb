// The sample world's answers to a client's requests in a row, as the sample's server takes them from
// a logged-in client: each request a u8 payload length, a u16 opcode and the payload, with the slimes
// wandering between requests. Every input starts from the same fresh world.
//
// Beyond "no crash": the character only ever stands on a square it may walk on, and every slime stays
// within its reach of home on a square of its own.

#include "support/FuzzInput.h"
#include "support/SampleWorld.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    SampleWorld world;
    const std::vector<WirePosition> homes = world.slimePositions();
    while (!input.empty()) {
        const uint8_t length = input.u8();
        ClientRequest request;
        request.opcode = input.u16();
        request.payload = input.bytes(length);
        world.answer(request);
        world.wander();

        if (!world.map().walkable(world.playerPosition()))
            std::abort();
        const std::vector<WirePosition> slimes = world.slimePositions();
        for (std::size_t i = 0; i < slimes.size(); ++i) {
            if (std::abs(slimes[i].x - homes[i].x) > 3 || std::abs(slimes[i].y - homes[i].y) > 3 ||
                !world.map().walkable(slimes[i]) || slimes[i] == world.playerPosition())
                std::abort();
            for (std::size_t j = 0; j < i; ++j)
                if (slimes[i] == slimes[j])
                    std::abort();
        }
    }
    return 0;
}
