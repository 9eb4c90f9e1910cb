#pragma once

#include "framework/core/LuaObject.h"
#include "framework/net/declarations.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

/// One TCP connection of the game protocol. Every connection lives on one process-wide I/O service
/// that no thread runs: the main loop calls `poll` twice a frame, so every handler and callback runs
/// on the main thread. Pending operations keep the connection alive through the shared pointer they
/// hold; the first error ends the connection and is reported once through the error callback.
///
/// Error codes are those of the socket layer: a cancelled operation completes with the
/// operation-aborted code and is never reported; a timer expiry reports the timed-out code
/// (`isTimedOut`); a peer closing the stream reports the end-of-file code.
class Connection : public LuaObject
{
public:
    using ConnectCallback = std::function<void()>;
    using ErrorCallback = std::function<void(const std::error_code&)>;
    /// The bytes are valid only during the call.
    using RecvCallback = std::function<void(const uint8_t* bytes, uint16_t size)>;

    Connection();
    ~Connection() override;

    /// Runs every handler that is ready, without blocking; called by the main loop twice a frame.
    /// Nothing throws out of it: network failures reach the connection's error callback, and an
    /// exception that a callback lets escape is logged.
    static void poll();
    /// Stops the shared service and drops the pooled output buffers; called once at shut-down.
    static void terminate();

    /// How long name resolution, a connect, a read or a write may take: 30 s. Tests shorten it.
    static void setTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds getTimeout();
    /// Output buffers that finished writes gave back for reuse.
    static std::size_t getPooledOutputBuffers();

    /// The clock of the activity times, in microseconds: the program clock (stdext::micros) unless a
    /// test drives one; an empty source gives the program clock back.
    static void setActivityClock(std::function<int64_t()> source);
    static int64_t activityClockMicros();

    static bool isTimedOut(const std::error_code& error);
    static bool isEndOfStream(const std::error_code& error);

    void connect(const std::string& host, uint16_t port, ConnectCallback callback);
    void close();

    /// Queues bytes; everything queued in one main-loop turn leaves in one socket write.
    void write(const uint8_t* bytes, std::size_t size);
    /// Reads exactly `size` bytes; a peer closing the stream first hands over what had arrived.
    /// One read at a time: a second one while the first is pending throws stdext::exception.
    void read(uint16_t size, RecvCallback callback);

    void setErrorCallback(ErrorCallback callback) { m_errorCallback = std::move(callback); }

    /// The peer's IPv4 address in network byte order (first octet in the lowest byte), 0 when
    /// there is no IPv4 peer.
    uint32_t getIp();

    std::error_code getError() const { return m_error; }
    bool isConnected() const { return m_connected; }
    bool isConnecting() const { return m_connecting; }
    /// Activity clock of the construction or the last completed connect or read.
    int64_t getActivityTime() const { return m_activityTime; }

private:
    friend class Server;
    struct Impl;

    void onResolve(const std::error_code& error);
    void onConnect(const std::error_code& error);
    void onCanWrite(const std::error_code& error);
    void onWrite(const std::error_code& error);
    void armTimer(bool readTimer);
    void onRecv(const std::error_code& error, std::size_t bytesTransferred);
    void onTimeout(const std::error_code& error, bool readTimer);
    void internalConnect();
    void internalWrite();
    void handleError(const std::error_code& error);
    /// The error of closing the socket, if any; the caller decides whether to raise it.
    std::error_code shutdown(bool flushOutput);

    std::unique_ptr<Impl> m_impl;
    ConnectCallback m_connectCallback;
    ErrorCallback m_errorCallback;
    RecvCallback m_recvCallback;
    std::error_code m_error;
    int64_t m_activityTime = 0;
    bool m_connected = false;
    bool m_connecting = false;
    bool m_reading = false; ///< a read is pending; a second one would share its buffer
    bool m_writing = false; ///< a socket write is in flight; the next one waits for it, keeping order
};
