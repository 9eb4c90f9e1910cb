// Frames as a game server sends them, through Protocol's receive path: the length, the checksum and the
// XTEA-encrypted body with its inner length and padding. The first byte turns the checksum and the
// encryption on; the rest is the byte stream, read frame after frame as `recv` would.

#include "framework/net/InputMessage.h"
#include "framework/net/Protocol.h"
#include "framework/util/exception.h"

#include "support/FuzzInput.h"

#include <cstdlib>

namespace {

class FrameReader : public Protocol
{
public:
    void setSwitches(uint8_t switches)
    {
        m_checksumEnabled = (switches & 1) != 0;
        m_xteaEncryptionEnabled = (switches & 2) != 0;
        // A fixed key, so that inputs that decrypt to a valid inner length stay reachable.
        setXteaKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    }

    /// False when the stream ends or a frame is dropped: a dropped frame starts no further read.
    bool readFrame(FuzzInput& input)
    {
        beginFrame();
        const std::string header = input.bytes(2);
        uint16_t frameSize = 0;
        if (header.size() < 2 ||
            !acceptFrameHeader(reinterpret_cast<const uint8_t*>(header.data()), uint16_t(header.size()), frameSize))
            return false;
        const std::string body = input.bytes(frameSize);
        if (!acceptFrameBody(reinterpret_cast<const uint8_t*>(body.data()), uint16_t(body.size()), frameSize))
            return false;
        consume(*m_inputMessage);
        return true;
    }

private:
    /// Reads the payload the way a parser does: values of every width until the message ends.
    static void consume(InputMessage& message)
    {
        const int unread = message.getUnreadSize();
        if (unread < 0 || message.getReadSize() < 0 || unread > message.getMessageSize())
            std::abort();
        try {
            while (!message.eof()) {
                switch (message.peekU8() % 4) {
                case 0:
                    message.getU8();
                    break;
                case 1:
                    message.getString();
                    break;
                case 2:
                    message.getU32();
                    break;
                default:
                    message.getU64();
                    break;
                }
            }
        } catch (const stdext::exception&) {
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // One protocol for every input, as a game session keeps its own for every frame it reads.
    static const auto reader = std::make_shared<FrameReader>();
    reader->setSwitches(input.u8());
    while (!input.empty() && reader->readFrame(input)) {
    }
    return 0;
}
