#pragma once

#include "framework/http/HttpResult.h"

#include <map>
#include <memory>
#include <string>

/// The scripts' HTTP(S) client (`g_http`): GET and POST requests, downloads kept in memory until a
/// script saves them, and websocket sessions. Every call returns an operation id at once; the network
/// work runs on a worker thread with an I/O service of its own, and results come back to the main
/// thread only through the event dispatcher, raised as the Lua events of the global table "g_http"
/// ("onGet", "onPostProgress", "onDownload", "onWsMessage", ...). All public operations belong to the
/// main thread.
class Http
{
public:
    Http();
    ~Http();
    Http(const Http&) = delete;
    Http& operator=(const Http&) = delete;

    /// Starts the worker; operations started earlier wait for it.
    void init();
    /// Closes the websockets, abandons the requests and joins the worker; a second call does nothing.
    void terminate();

    /// A timeout of 0 seconds means 5.
    int get(const std::string& url, int timeout);
    /// -1 (and an error logged) for empty data, which consumes no operation id.
    int post(const std::string& url, const std::string& data, int timeout, bool isJson);
    /// The body stays in memory until `saveFile(path)`.
    int download(const std::string& url, const std::string& path, int timeout);
    /// Writes a finished download into the write directory under its path and forgets it.
    bool saveFile(const std::string& path);
    int ws(const std::string& url, int timeout);
    bool wsSend(int operationId, const std::string& message);
    bool wsClose(int operationId);
    bool cancel(int operationId);
    void setUserAgent(const std::string& userAgent) { m_userAgent = userAgent; }

    static constexpr int kDefaultTimeout = 5;

private:
    struct Impl;
    enum class RequestKind
    {
        Get,
        Post,
        Download
    };
    using Downloads = std::map<std::string, HttpResultPtr>;

    void startRequest(RequestKind kind, const std::string& url, const std::string& dataOrPath, int timeout,
                      bool isJson);
    /// Worker thread: hand a session's report or end over to the main thread.
    void onRequestCallback(RequestKind kind, const HttpResultPtr& result, const std::string& path);
    void onDownloadCallback(const HttpResultPtr& result, const std::string& path);
    void onWebsocketCallback(const HttpResultPtr& result, WebsocketCallbackType type, const std::string& message);

    bool m_working = false;
    int m_nextOperationId = 1;
    /// Finished downloads by path without its leading "/"; main thread only. Shared with the queued
    /// download events, so that an event outliving the service finds its table.
    std::shared_ptr<Downloads> m_downloads;
    std::string m_userAgent = "Mozilla/5.0";
    std::unique_ptr<Impl> m_impl; ///< the worker, its I/O service and the tables it alone touches
};

extern Http g_http;
