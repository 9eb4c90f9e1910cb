/*
 * Carries script requests from the main thread to one worker thread and brings the results back as
 * Lua events. A public call takes an operation id and posts a handler to the I/O service; on the
 * worker that handler creates a result and a session, enters them in tables kept by id and starts
 * the session. The session's callbacks run on the worker too, where they queue dispatcher events
 * and drop table entries. The tables need no lock because the worker alone touches them, so new
 * code must reach them through a posted handler.
 */
#include "framework/http/Http.h"

#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/crypt/Crypt.h"
#include "framework/http/HttpSession.h"
#include "framework/http/WebsocketSession.h"
#include "framework/lua/LuaObjectEvents.h"
#include "framework/resources/ResourceManager.h"
#include "framework/util/time.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/post.hpp>

#include <future>
#include <optional>
#include <thread>

namespace asio = boost::asio;

Http g_http;

namespace {

/// Every Lua event of the service: g_http[event](args...) on the main thread; a missing handler is
/// no error. Nothing is raised before the engine runs or after it has closed.
template <typename... Args> void raise(const std::string& event, const Args&... args)
{
    // Events can still be waiting in the dispatcher when Lua is not available, so the check is
    // made when the event runs and not when it is queued.
    if (g_lua.isInitialized())
        g_lua.callGlobalField("g_http", event, args...);
}

std::string withoutLeadingSlash(const std::string& path)
{
    // Removes one slash at most: "/a/b.txt" and "a/b.txt" both give "a/b.txt", while "//a" gives
    // "/a". Storing and saving a download both use this, so either spelling finds the same entry.
    return path.starts_with('/') ? path.substr(1) : path;
}

std::string bytesToString(const std::vector<uint8_t>& bytes)
{
    // The length comes from the range, so zero bytes inside a binary response survive.
    return std::string(bytes.begin(), bytes.end());
}

} // namespace

struct Http::Impl
{
    asio::io_context service;
    // Keeps run from returning while no operation is pending. It is declared after the service
    // because its initialiser uses it.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> workGuard{service.get_executor()};
    std::thread worker;
    // The worker thread alone touches what follows.
    std::map<int, HttpResultPtr> operations;
    std::map<int, std::shared_ptr<WebsocketSession>> websockets;
    int rate = 0;
    int64_t lastDownloadCallback = 0; ///< stdext::micros of the last download callback of any download

    void run()
    {
        // An exception leaves service.run but does not stop the service, so the loop can simply
        // enter it again. A normal return, which follows stop, ends the thread.
        for (;;) {
            try {
                service.run();
                return;
            } catch (const std::exception& e) {
                // A failing handler must not take the worker (and every later request) with it.
                g_logger.error("HTTP worker: {}", e.what());
            }
        }
    }

    void stop()
    {
        workGuard.reset();
        // Makes run return without working through the handlers still queued. The service then
        // counts as stopped, which is what init tests.
        service.stop();
        if (worker.joinable())
            worker.join();
    }
};

Http::Http() : m_downloads(std::make_shared<Downloads>()), m_impl(std::make_unique<Impl>()) {}

Http::~Http()
{
    // Without terminate (a forgotten shut-down): stop quietly, since the dispatcher may be gone.
    if (m_working) {
        // The worker must be joined before Impl is destroyed, since destroying a joinable
        // std::thread ends the program.
        m_working = false;
        m_impl->stop();
    }
}

void Http::init()
{
    // Once stopped, the I/O service never runs again: a terminated service stays terminated.
    if (m_working || m_impl->service.stopped())
        return;
    m_working = true;
    m_impl->worker = std::thread([impl = m_impl.get()] { impl->run(); });
}

void Http::terminate()
{
    // Without a running worker nobody would execute the handler posted below, and the wait would
    // never end.
    if (!m_working)
        return;
    m_working = false;

    std::promise<void> done;
    asio::post(m_impl->service, [impl = m_impl.get(), &done] {
        // Each close drops its session from the table, hence the copy.
        const auto websockets = impl->websockets;
        for (const auto& [operationId, session] : websockets)
            session->close();
        for (const auto& [operationId, result] : impl->operations)
            result->canceled = true;
        done.set_value();
    });
    // Stopping the service at once could discard the posted handler, so the main thread waits
    // until it has run. The wait also keeps the promise, captured by reference, alive long enough.
    done.get_future().wait();
    m_impl->stop();
}

int Http::get(const std::string& url, int timeout)
{
    // Reads the id that startRequest is about to take. The two agree because public calls stay on
    // one thread.
    const int operationId = m_nextOperationId;
    startRequest(RequestKind::Get, url, {}, timeout, false);
    return operationId;
}

int Http::post(const std::string& url, const std::string& data, int timeout, bool isJson)
{
    // The session chooses POST only when the result carries post data, so an empty body would go
    // out as a GET.
    if (data.empty()) {
        g_logger.error("Invalid post request for {}, empty data, use get instead", url);
        return -1;
    }
    const int operationId = m_nextOperationId;
    startRequest(RequestKind::Post, url, data, timeout, isJson);
    return operationId;
}

int Http::download(const std::string& url, const std::string& path, int timeout)
{
    const int operationId = m_nextOperationId;
    startRequest(RequestKind::Download, url, path, timeout, false);
    return operationId;
}

void Http::startRequest(RequestKind kind, const std::string& url, const std::string& dataOrPath, int timeout,
                        bool isJson)
{
    // Only 0 is replaced; any other value is passed on as given.
    if (timeout == 0)
        timeout = kDefaultTimeout;
    const int operationId = m_nextOperationId++;
    // Everything is captured by value because the handler runs later on the worker. The user agent
    // is copied here too, so a later setUserAgent affects new requests only.
    asio::post(m_impl->service, [this, kind, url, dataOrPath, timeout, isJson, operationId, agent = m_userAgent] {
        auto result = std::make_shared<HttpResult>();
        result->url = url;
        result->operationId = operationId;
        if (kind == RequestKind::Post)
            result->postData = dataOrPath;
        // Entered before the session starts, so that cancel can find the operation from its first
        // step on.
        m_impl->operations[operationId] = result;

        const std::string path = kind == RequestKind::Download ? dataOrPath : std::string();
        auto callback = [this, kind, path](const HttpResultPtr& result) { onRequestCallback(kind, result, path); };
        auto session = HttpSession::create(m_impl->service, url, agent, timeout, isJson, result, std::move(callback));
        session->start();
    });
}

void Http::onRequestCallback(RequestKind kind, const HttpResultPtr& result, const std::string& path)
{
    if (kind == RequestKind::Download) {
        onDownloadCallback(result, path);
        return;
    }

    const bool isPost = kind == RequestKind::Post;
    // Copied for the same reason as the progress, so the event and the erase below act on the same
    // state.
    const bool finished = result->finished;
    // Progress travels inside the event: the session may change it again before the event runs.
    const int progress = result->progress;
    g_dispatcher.addEvent([result, finished, progress, isPost] {
        if (finished)
            raise(isPost ? "onPost" : "onGet", result->operationId, result->url, result->error,
                  bytesToString(result->response));
        else
            raise(isPost ? "onPostProgress" : "onGetProgress", result->operationId, result->url, progress);
    });
    if (finished)
        m_impl->operations.erase(result->operationId);
}

void Http::onDownloadCallback(const HttpResultPtr& result, const std::string& path)
{
    const int64_t now = stdext::micros();
    // The added 1 keeps the divisor above zero when two callbacks carry the same time: a size of
    // 1000 then gives 10000 and not a division by zero.
    m_impl->rate = static_cast<int32_t>(int64_t(result->size) * 10 / (now - m_impl->lastDownloadCallback + 1));
    m_impl->lastDownloadCallback = now;

    if (!result->finished) {
        g_dispatcher.addEvent([result, rate = m_impl->rate, progress = result->progress] {
            raise("onDownloadProgress", result->operationId, result->url, progress, rate);
        });
        return;
    }

    // Computed here on the worker, so a large body does not hold up the main thread.
    const std::string checksum = g_crypt.crc32(
        std::string_view(reinterpret_cast<const char*>(result->response.data()), result->response.size()));
    // The download is stored before the event is raised, so the script's onDownload handler can
    // call saveFile straight away. A later download to the same path replaces the earlier one; a
    // failed one is reported but not stored.
    g_dispatcher.addEvent([downloads = m_downloads, result, path, checksum] {
        if (result->error.empty())
            (*downloads)[withoutLeadingSlash(path)] = result;
        raise("onDownload", result->operationId, result->url, result->error, path, checksum);
    });
    m_impl->operations.erase(result->operationId);
}

bool Http::saveFile(const std::string& path)
{
    const std::string name = withoutLeadingSlash(path);
    const auto it = m_downloads->find(name);
    if (it == m_downloads->end())
        return false;
    const HttpResultPtr result = it->second;
    // Forgotten before the path is checked and written, so a refused or failed save cannot be
    // repeated without a new download.
    m_downloads->erase(it);

    // A script's path may only name a file inside the write directory.
    if (g_resources.getWriteDirPath(name).empty()) {
        g_logger.error("Unable to save download to '{}': not a path inside the write directory", path);
        return false;
    }
    return g_resources.writeFileBuffer(name, result->response.data(), static_cast<uint32_t>(result->response.size()));
}

int Http::ws(const std::string& url, int timeout)
{
    if (timeout == 0)
        timeout = kDefaultTimeout;
    const int operationId = m_nextOperationId++;
    asio::post(m_impl->service, [this, url, timeout, operationId, agent = m_userAgent] {
        auto result = std::make_shared<HttpResult>();
        result->url = url;
        result->operationId = operationId;
        m_impl->operations[operationId] = result;

        auto callback = [this, result](WebsocketCallbackType type, const std::string& message) {
            onWebsocketCallback(result, type, message);
        };
        auto session = WebsocketSession::create(m_impl->service, url, agent, timeout, result, std::move(callback));
        // Entered before start, so a later wsSend or cancel finds the session by its id.
        m_impl->websockets[operationId] = session;
        session->start();
    });
    return operationId;
}

void Http::onWebsocketCallback(const HttpResultPtr& result, WebsocketCallbackType type, const std::string& message)
{
    // Only the id and the message travel in the event, because the worker may still be writing to
    // the result.
    g_dispatcher.addEvent([operationId = result->operationId, type, message] {
        switch (type) {
        case WebsocketCallbackType::Open:
            raise("onWsOpen", operationId, message);
            break;
        case WebsocketCallbackType::Message:
            raise("onWsMessage", operationId, message);
            break;
        case WebsocketCallbackType::Error:
            raise("onWsError", operationId, message);
            break;
        case WebsocketCallbackType::Close:
            raise("onWsClose", operationId, message);
            break;
        }
    });
    // Drops the table's reference to the session; wsSend then finds nothing for this id.
    if (type == WebsocketCallbackType::Close)
        m_impl->websockets.erase(result->operationId);
}

bool Http::wsSend(int operationId, const std::string& message)
{
    // The lookup happens later on the worker, so the returned true means only that the message was
    // queued. For an unknown or closed id it is dropped silently.
    asio::post(m_impl->service, [impl = m_impl.get(), operationId, message] {
        const auto it = impl->websockets.find(operationId);
        if (it != impl->websockets.end())
            it->second->send(message);
    });
    return true;
}

bool Http::wsClose(int operationId)
{
    return cancel(operationId);
}

bool Http::cancel(int operationId)
{
    // True is returned for unknown ids as well, since the tables can only be searched on the
    // worker.
    asio::post(m_impl->service, [impl = m_impl.get(), operationId] {
        if (const auto it = impl->websockets.find(operationId); it != impl->websockets.end()) {
            // The close callback drops the session from the table while close still runs.
            const std::shared_ptr<WebsocketSession> session = it->second;
            session->close();
        }
        if (const auto it = impl->operations.find(operationId); it != impl->operations.end()) {
            // A copy is needed because on_error runs the completion callback, which erases this
            // very entry.
            const HttpResultPtr result = it->second;
            if (!result->canceled) {
                // The flag makes a second cancel do nothing. If no session is alive, setting it is
                // all that happens.
                result->canceled = true;
                if (const auto session = result->session.lock())
                    session->on_error("canceled", "");
            }
        }
    });
    return true;
}
