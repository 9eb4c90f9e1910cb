/*
 * Moves messages between a connection and the protocol's hooks, one frame at a time. Outgoing
 * messages pass through send, which encrypts, checksums and length-prefixes them in place before
 * writing. Incoming frames take two chained reads started by recv, first the two length bytes and
 * then as many bytes as they announce; the body is verified and decrypted before onRecv sees it.
 * Both directions share one key and two flags, which have to match the peer's.
 */
#include "framework/net/Protocol.h"

#include "framework/core/Logger.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/net/Connection.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/net/Xtea.h"
#include "framework/util/exception.h"

#include <openssl/rand.h>

namespace {

// Serves both the outer frame length and the inner length inside the encrypted part.
constexpr int kLengthSize = 2;
constexpr int kChecksumSize = 4;
constexpr int kXteaBlockSize = 8;

} // namespace

// This one input message is reused for every frame, so a receiver that keeps the pointer finds its
// contents replaced after the next recv.
Protocol::Protocol() : m_inputMessage(std::make_shared<InputMessage>()) {}

Protocol::~Protocol()
{
    // An exception leaving a destructor would terminate the process, so a failing close is only
    // logged.
    try {
        disconnect();
    } catch (const std::exception& e) {
        g_logger.error("failed to close a connection: {}", e.what());
    }
}

void Protocol::connect(const std::string& host, uint16_t port)
{
    m_connection = std::make_shared<Connection>();
    auto self = selfAs<Protocol>();
    std::weak_ptr<Connection> source = m_connection;
    // Set before connect starts, so it is in place for errors of the attempt itself. It holds the
    // connection weakly, since a strong pointer would make the connection own itself for as long
    // as it keeps the callback.
    m_connection->setErrorCallback([self, source](const std::error_code& error) {
        // A connection that was replaced meanwhile no longer speaks for this protocol.
        if (self->m_connection == source.lock())
            self->onError(error);
    });
    m_connection->connect(host, port, [self] { self->onConnect(); });
}

void Protocol::disconnect()
{
    if (!m_connection)
        return;
    // The member is emptied before the close, so a nested disconnect returns at once, and the
    // protocol counts as disconnected even if close throws.
    ConnectionPtr connection = std::move(m_connection);
    m_connection = nullptr;
    connection->close();
}

bool Protocol::isConnected() const
{
    return m_connection && m_connection->isConnected();
}

bool Protocol::isConnecting() const
{
    return m_connection && m_connection->isConnecting();
}

int64_t Protocol::getMillisSinceLastRead() const
{
    if (!isConnected())
        return -1;
    // Microseconds to whole milliseconds, rounded down: 2999 gives 2.
    return (Connection::activityClockMicros() - m_connection->getActivityTime()) / 1000;
}

void Protocol::generateXteaKey()
{
    // Fills all 16 key bytes; RAND_bytes reports success with 1. Encryption still starts only with
    // enableXteaEncryption.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(m_xteaKey.data()), int(sizeof(m_xteaKey))) != 1)
        stdext::throw_exception("failed to generate an xtea key");
}

void Protocol::send(const OutputMessagePtr& message)
{
    if (!message)
        return;
    // The order is part of the format: the checksum covers the encrypted bytes and the frame
    // length counts the checksum. With both flags on, a 10-byte body becomes 12 with its inner
    // length, 16 with padding, 20 with the checksum and 22 with the frame length, which itself
    // holds 20.
    if (m_xteaEncryptionEnabled)
        xteaEncrypt(*message);
    if (m_checksumEnabled)
        message->writeChecksum();
    message->writeMessageSize();

    if (m_connection)
        m_connection->write(message->getHeaderBuffer(), message->getMessageSize());
    message->reset();
}

void Protocol::recv()
{
    beginFrame();
    if (!m_connection)
        return;
    auto self = selfAs<Protocol>();
    ConnectionPtr source = m_connection;
    m_connection->read(kLengthSize, [self, source](const uint8_t* bytes, uint16_t size) {
        self->internalRecvHeader(source, bytes, size);
    });
}

void Protocol::beginFrame()
{
    m_inputMessage->reset();
    // Gives 2 with both flags off and 8 with both on. The flags are read again when the body
    // arrives, so they must not change while a frame is being read.
    m_inputMessage->setHeaderSize(kLengthSize + (m_checksumEnabled ? kChecksumSize : 0) +
                                  (m_xteaEncryptionEnabled ? kLengthSize : 0));
}

void Protocol::internalRecvHeader(const ConnectionPtr& source, const uint8_t* bytes, uint16_t size)
{
    if (source != m_connection) {
        g_logger.traceError("received data while disconnected");
        return;
    }

    uint16_t frameSize = 0;
    if (!acceptFrameHeader(bytes, size, frameSize) || !m_connection)
        return;
    auto self = selfAs<Protocol>();
    m_connection->read(frameSize, [self, source, frameSize](const uint8_t* body, uint16_t bodySize) {
        self->internalRecvData(source, body, bodySize, frameSize);
    });
}

bool Protocol::acceptFrameHeader(const uint8_t* bytes, uint16_t size, uint16_t& frameSize)
{
    // Exceptions from a malformed frame end here as a dropped frame instead of leaving through the
    // read handler.
    try {
        m_inputMessage->fillBuffer(bytes, size);
        frameSize = m_inputMessage->getU16();
        // A frame that cannot fit behind its length is refused before its bytes are waited for.
        InputMessage::checkWrite(int64_t(m_inputMessage->m_readPos) + frameSize);
    } catch (const std::exception& e) {
        dropFrame(e.what());
        return false;
    }
    return true;
}

void Protocol::internalRecvData(const ConnectionPtr& source, const uint8_t* bytes, uint16_t size, uint16_t frameSize)
{
    // Checked again because the connection may have been closed or replaced between the two reads.
    if (!m_connection || !m_connection->isConnected() || source != m_connection) {
        g_logger.traceError("received data while disconnected");
        return;
    }
    if (acceptFrameBody(bytes, size, frameSize))
        onRecv(m_inputMessage);
}

bool Protocol::acceptFrameBody(const uint8_t* bytes, uint16_t size, uint16_t frameSize)
{
    // The peer closed the stream inside the frame: what came is not a message.
    if (size != frameSize) {
        dropFrame("the stream ended inside a frame");
        return false;
    }

    try {
        m_inputMessage->fillBuffer(bytes, size);
        // Verified before decryption, because the sender computed the checksum over the encrypted
        // bytes.
        if (m_checksumEnabled && !m_inputMessage->readChecksum()) {
            g_logger.traceError("got a network message with invalid checksum");
            return false;
        }
        if (m_xteaEncryptionEnabled && !xteaDecrypt(*m_inputMessage)) {
            g_logger.traceError("failed to decrypt message");
            return false;
        }
    } catch (const std::exception& e) {
        dropFrame(e.what());
        return false;
    }
    return true;
}

void Protocol::xteaEncrypt(OutputMessage& message) const
{
    // Written before the padding, so the inner length counts only the real body and the receiver
    // can cut the rest off.
    message.writeMessageSize();
    // The outer remainder turns a full block of padding into none: size 12 gets 4 bytes, size 16
    // gets 0 rather than 8.
    const int padding = (kXteaBlockSize - message.getMessageSize() % kXteaBlockSize) % kXteaBlockSize;
    message.addPaddingBytes(padding, 0);
    message.checkMessageBounds();
    xtea::encrypt(message.m_buffer.data() + message.m_headerPos, message.m_messageSize, m_xteaKey);
}

bool Protocol::xteaDecrypt(InputMessage& message) const
{
    const auto encryptedSize = uint16_t(message.getUnreadSize());
    // The cipher leaves a trailing partial block untouched, so such a size could not be decrypted
    // completely.
    if (encryptedSize % kXteaBlockSize != 0) {
        g_logger.traceError("invalid encrypted network message");
        return false;
    }
    message.checkRead(encryptedSize);
    xtea::decrypt(message.m_buffer.data() + message.m_readPos, encryptedSize, m_xteaKey);

    const int innerSize = message.getU16();
    // Also keeps the subtraction below from going negative. With 16 encrypted bytes, an inner
    // length of 10 passes and 4 padding bytes are taken off the message size, while 15 is refused
    // because 17 exceeds 16.
    if (innerSize + kLengthSize > encryptedSize) {
        g_logger.traceError("invalid decrypted network message");
        return false;
    }
    message.m_messageSize -= encryptedSize - (innerSize + kLengthSize);
    return true;
}

void Protocol::dropFrame(const std::string& reason) const
{
    // Dropped like a frame with a wrong checksum: no further read starts, the owner notices the silence.
    g_logger.traceError("dropped a malformed network message: {}", reason);
}

void Protocol::onConnect()
{
    raiseOnConnect();
}

void Protocol::onRecv(const InputMessagePtr& message)
{
    raiseOnRecv(message);
}

void Protocol::onError(const std::error_code& error)
{
    // Raised before disconnect, so the handler runs before the connection is let go.
    raiseOnError(error.message(), error.value());
    disconnect();
}

/// Raises "onConnect" (no arguments besides the protocol).
void Protocol::raiseOnConnect()
{
    if (hasLuaField("onConnect"))
        callLuaField<void>("onConnect");
}

/// Raises "onRecv" (the input message).
void Protocol::raiseOnRecv(const InputMessagePtr& message)
{
    if (hasLuaField("onRecv"))
        callLuaField<void>("onRecv", message);
}

/// Raises "onError" (the error's text, its numeric value).
void Protocol::raiseOnError(const std::string& message, int value)
{
    if (hasLuaField("onError"))
        callLuaField<void>("onError", message, value);
}
