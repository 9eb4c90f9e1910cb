#pragma once

#include "framework/core/LuaObject.h"
#include "framework/net/declarations.h"

#include <array>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

/// Drives one connection and frames its byte stream both ways: u16 frame length, then optionally
/// the Adler-32 of the rest, then the body, optionally XTEA-encrypted with a u16 inner length and
/// zero padding. The virtual hooks are what the game protocol overrides; the base versions raise
/// the Lua events "onConnect", "onRecv" and "onError" on this object, so scripts can run protocols
/// of their own. Main thread only.
class Protocol : public LuaObject
{
public:
    Protocol();
    ~Protocol() override;

    void connect(const std::string& host, uint16_t port);
    void disconnect();

    bool isConnected() const;
    bool isConnecting() const;
    /// Milliseconds since the connection's last connect or read; -1 when not connected.
    int64_t getMillisSinceLastRead() const;

    const ConnectionPtr& getConnection() const { return m_connection; }
    void setConnection(const ConnectionPtr& connection) { m_connection = connection; }

    void generateXteaKey();
    void setXteaKey(uint32_t k0, uint32_t k1, uint32_t k2, uint32_t k3) { m_xteaKey = {k0, k1, k2, k3}; }
    std::vector<uint32_t> getXteaKey() const { return {m_xteaKey.begin(), m_xteaKey.end()}; }
    void enableChecksum() { m_checksumEnabled = true; }
    void enableXteaEncryption() { m_xteaEncryptionEnabled = true; }

    /// Frames and writes the message, then resets it (also when there is no connection).
    virtual void send(const OutputMessagePtr& message);
    /// Reads one frame; its receiver calls `recv` again for the next one.
    virtual void recv();

protected:
    virtual void onConnect();
    virtual void onRecv(const InputMessagePtr& message);
    virtual void onError(const std::error_code& error);

    // The receive path without a connection, one step per arrival of bytes: `recv` and its read
    // handlers are built on these, and a harness feeds frames through them directly.
    /// Empties the input message and places its read position in front of the next frame's headers.
    void beginFrame();
    /// Takes the frame's two length bytes; false when the frame is dropped, else `frameSize` is set.
    bool acceptFrameHeader(const uint8_t* bytes, uint16_t size, uint16_t& frameSize);
    /// Takes the frame's body; true when the message is ready for `onRecv`, false when it was dropped.
    bool acceptFrameBody(const uint8_t* bytes, uint16_t size, uint16_t frameSize);

    std::array<uint32_t, 4> m_xteaKey{};
    bool m_checksumEnabled = false;
    bool m_xteaEncryptionEnabled = false;
    ConnectionPtr m_connection;
    InputMessagePtr m_inputMessage;

private:
    // `source` is the connection the read was started on: bytes of a replaced one are not ours.
    void internalRecvHeader(const ConnectionPtr& source, const uint8_t* bytes, uint16_t size);
    void internalRecvData(const ConnectionPtr& source, const uint8_t* bytes, uint16_t size, uint16_t frameSize);
    void xteaEncrypt(OutputMessage& message) const;
    bool xteaDecrypt(InputMessage& message) const;
    void dropFrame(const std::string& reason) const;

    // The Lua events of the base hooks, one place each.
    void raiseOnConnect();
    void raiseOnRecv(const InputMessagePtr& message);
    void raiseOnError(const std::string& message, int value);
};
