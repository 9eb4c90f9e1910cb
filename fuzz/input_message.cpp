// InputMessage as a script drives it: any sequence of its calls, with counts and bytes from the input.
// Every call either works or fails with the message's own error, and the sizes stay inside the message.

#include "framework/net/InputMessage.h"
#include "framework/util/exception.h"

#include "support/FuzzInput.h"

#include <cstdlib>

namespace {

void checkSizes(const InputMessage& message)
{
    const int read = message.getReadSize();
    const int unread = message.getUnreadSize();
    const int size = message.getMessageSize();
    if (read < 0 || unread < 0 || size < 0 || read + unread != size || message.eof() != (unread == 0))
        std::abort();
}

void step(InputMessage& message, FuzzInput& input)
{
    switch (input.u8() % 20) {
    case 0:
        message.setBuffer(input.bytes(input.u16()));
        break;
    case 1: {
        const std::string bytes = input.bytes(input.u16());
        message.fillBuffer(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
        break;
    }
    case 2:
        message.skipBytes(int(input.u32()));
        break;
    case 3:
        message.skipBytes(input.u8());
        break;
    case 4:
        message.setHeaderSize(input.u8() % 10);
        break;
    case 5:
        message.reset();
        break;
    case 6:
        message.readChecksum();
        break;
    case 7:
        message.getString();
        break;
    case 8:
        (void)message.getBuffer();
        break;
    case 9:
        message.getU8();
        break;
    case 10:
        message.getU16();
        break;
    case 11:
        message.getU32();
        break;
    case 12:
        message.getU64();
        break;
    case 13:
        message.getS8();
        break;
    case 14:
        message.getS16();
        break;
    case 15:
        message.getS32();
        break;
    case 16:
        message.getS64();
        break;
    case 17:
        message.peekU16();
        break;
    case 18:
        message.peekU64();
        break;
    default:
        message.peekS32();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput input(data, size);
    // One message for every input, as the protocol reuses its own; reset to the state of a new one.
    static const auto message = std::make_shared<InputMessage>();
    message->reset();
    while (!input.empty()) {
        try {
            step(*message, input);
        } catch (const stdext::exception&) {
        }
        checkSizes(*message);
    }
    return 0;
}
