#pragma once

#include <boost/asio/ssl/context.hpp>

#include <memory>
#include <string>

struct ssl_st;

/// The TLS client settings shared by HTTPS and secure websockets: TLS 1.2 only, no compression, and
/// the server's chain verified against the system's trusted roots. There is deliberately no way to
/// turn the verification off.
std::shared_ptr<boost::asio::ssl::context> makeTlsClientContext();

/// Makes the handshake verify that the certificate names `domain` (a host name or an IP address) and
/// sends the name in the hello. False with the TLS library's message in `error` when it is refused.
bool setTlsPeerName(ssl_st* ssl, const std::string& domain, std::string& error);
