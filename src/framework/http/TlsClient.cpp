#include "framework/http/TlsClient.h"

#include <boost/asio/ip/address.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

namespace ssl = boost::asio::ssl;

std::shared_ptr<ssl::context> makeTlsClientContext()
{
    auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
    SSL_CTX* native = context->native_handle();
    SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(native, TLS1_2_VERSION);
    SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION);
    // The system's roots; OpenSSL also honours SSL_CERT_FILE and SSL_CERT_DIR here.
    context->set_default_verify_paths();
    context->set_verify_mode(ssl::verify_peer);
    return context;
}

static std::string lastTlsError()
{
    const unsigned long code = ERR_get_error();
    if (code == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

bool setTlsPeerName(ssl_st* ssl, const std::string& domain, std::string& error)
{
    boost::system::error_code notAnAddress;
    boost::asio::ip::make_address(domain, notAnAddress);
    if (!notAnAddress) {
        // An address is checked against the certificate's IP entries; the hello carries no name then,
        // since server names may not be literal addresses.
        if (X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), domain.c_str()) != 1) {
            error = lastTlsError();
            return false;
        }
        return true;
    }

    if (SSL_set_tlsext_host_name(ssl, domain.c_str()) != 1 || SSL_set1_host(ssl, domain.c_str()) != 1) {
        error = lastTlsError();
        return false;
    }
    // A wildcard may stand for one whole label only.
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return true;
}
