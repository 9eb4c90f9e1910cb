#pragma once

#include <filesystem>
#include <string>

/// A certificate and its private key, as PEM files.
struct TlsIdentity
{
    std::string certificateFile;
    std::string keyFile;
};

/// A throw-away certificate authority and server certificates made with the openssl command, for
/// TLS tests against servers on 127.0.0.1. Trust the authority with `trustAuthority` (it points
/// SSL_CERT_FILE at it, which OpenSSL reads when a context loads the default roots).
class TestCertificates
{
public:
    explicit TestCertificates(const std::filesystem::path& directory);

    void trustAuthority() const;

    const std::string& authorityFile() const { return m_authority; }
    /// Signed by the authority for "localhost" and 127.0.0.1.
    const TlsIdentity& localhost() const { return m_localhost; }
    /// Signed by the authority for another host name only.
    const TlsIdentity& otherHost() const { return m_otherHost; }
    /// Signed by itself for "localhost" and 127.0.0.1.
    const TlsIdentity& selfSigned() const { return m_selfSigned; }

private:
    TlsIdentity makeSigned(const std::string& name, const std::string& altNames);

    std::filesystem::path m_dir;
    std::string m_authority;
    std::string m_authorityKey;
    TlsIdentity m_localhost;
    TlsIdentity m_otherHost;
    TlsIdentity m_selfSigned;
};
