#pragma once

// Private to the HTTP area. Beast stays inside HttpSession.cpp, the one file that compiles its
// templates for this protocol; Asio's I/O service is all that callers see.

#include "framework/http/HttpResult.h"

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>

/// One HTTP/1.1 exchange on the HTTP worker's I/O service: resolve, connect, TLS for https, one GET
/// or POST, the response header, a redirect handed to a new session, then the body in pieces with
/// progress reports. The completion callback sees every progress report and, once per result, the end.
/// Every pending operation holds the session, so it lives until the last one has completed.
class HttpSession
{
public:
    using CompletionCallback = std::function<void(const HttpResultPtr&)>;
    static constexpr int kMaxRedirects = 10;
    static constexpr std::size_t kBodyLimit = 536870912;
    static constexpr std::size_t kHeaderLimit = 4194304;

    static std::shared_ptr<HttpSession> create(boost::asio::io_context& service, std::string url, std::string userAgent,
                                               int timeout, bool isJson, HttpResultPtr result,
                                               CompletionCallback callback);
    virtual ~HttpSession() = default;

    virtual void start() = 0;
    /// Ends the exchange; the first failure of a result wins, later ones change and report nothing.
    virtual void on_error(const std::string& error, const std::string& detail) = 0;
};
