// The PNG/APNG decoder on arbitrary bytes: it either refuses the file or yields frame slots whose sizes
// agree with what it reports, and a decoded picture survives an encode and a second decode unchanged.
#include "framework/image/Apng.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
/// Keeps each run quick; the decoder's own limit is far higher.
constexpr std::size_t kFuzzMaxBytes = std::size_t(32) << 20;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    ApngFrames frames;
    if (decodeApng(data, size, frames, kFuzzMaxBytes) != 0) {
        if (!frames.pixels.empty() || !frames.delays.empty())
            std::abort();
        return 0;
    }
    const std::size_t slotBytes = frames.slotBytes();
    if (slotBytes == 0 || frames.pixels.size() % slotBytes != 0 || frames.pixels.size() > kFuzzMaxBytes)
        std::abort();
    const uint32_t slots = frames.slotCount();
    if (frames.firstSlot > 1 || frames.stillSlot() >= slots || frames.frameControls > frames.delays.size())
        std::abort();
    if (frames.frameCount >= 2 && (slots != frames.frameCount + 1 || frames.delays.size() != frames.frameCount))
        std::abort();

    if (slotBytes <= 64 * 64 * 4) {
        std::vector<uint8_t> encoded;
        encodePng(encoded, frames.width, frames.height, 4, frames.slot(frames.stillSlot()));
        ApngFrames again;
        if (decodeApng(encoded.data(), encoded.size(), again) != 0 || again.slotCount() != 1 ||
            !std::equal(again.pixels.begin(), again.pixels.end(), frames.slot(frames.stillSlot())))
            std::abort();
    }
    releaseApngFrames(frames);
    return 0;
}
