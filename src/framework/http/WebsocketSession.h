#pragma once

// Private to the HTTP area. Beast stays inside WebsocketSession.cpp, the one file that compiles its
// templates for this protocol; Asio's I/O service is all that callers see.

#include "framework/http/HttpResult.h"

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>

/// One websocket client session on the HTTP worker's I/O service: resolve, connect, TLS for "wss",
/// the opening handshake, then whole messages in and the queued messages out until an error, a close
/// or a period without incoming messages. Callbacks: open at most once, messages while open, error at
/// most once, and close exactly once, always last.
class WebsocketSession
{
public:
    using Callback = std::function<void(WebsocketCallbackType, const std::string&)>;
    static constexpr std::size_t kMessageLimit = 16777216;
    /// Seconds the closing handshake may take before the socket is closed anyway.
    static constexpr int kCloseTimeout = 3;

    static std::shared_ptr<WebsocketSession> create(boost::asio::io_context& service, std::string url,
                                                    std::string userAgent, int timeout, HttpResultPtr result,
                                                    Callback callback);
    virtual ~WebsocketSession() = default;

    virtual void start() = 0;
    virtual void send(const std::string& message) = 0;
    virtual void close() = 0;
};
