#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class HttpSession;

/// What one `get`, `post`, `download` or `ws` has produced so far. Written on the HTTP worker thread
/// only; the main thread reads it in final events, after the worker is done with it.
struct HttpResult
{
    std::string url; ///< as the script gave it; redirects leave it alone
    int operationId = 0;
    int status = 0;
    int size = 0;     ///< the response's Content-Length, 0 when absent or not a number
    int progress = 0; ///< whole percent of the body received
    int redirects = 0;
    bool connected = false; ///< websocket only: between the handshake and the close
    bool finished = false;  ///< set once; nothing is reported for the operation afterwards
    bool canceled = false;
    std::string postData;
    std::vector<uint8_t> response;
    std::string error;                  ///< empty on success
    std::weak_ptr<HttpSession> session; ///< the session serving the request now, so cancel can reach it
};

using HttpResultPtr = std::shared_ptr<HttpResult>;

/// The kind of a websocket callback; the values are part of the script interface.
enum class WebsocketCallbackType
{
    Open = 0,
    Message = 1,
    Error = 2,
    Close = 3
};
