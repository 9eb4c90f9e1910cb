/*
 * Makes a short-lived certificate authority and three server identities by running the openssl
 * command in the given directory. The constructor does all of it in order: the authority comes
 * first because the two signed identities need its certificate and key. The results stay as files
 * in that directory, so it must outlive any use of the paths handed out. An openssl run that exits
 * with a non-zero status ends construction with an exception.
 */
#include "support/TestCertificates.h"

#include "support/ChildProcess.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

// -nodes leaves the private keys unencrypted, so openssl does not stop to ask for a passphrase.
const std::vector<std::string> kNewKey{"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};

void openssl(const std::filesystem::path& dir, std::vector<std::string> args)
{
    ChildProcess process("/usr/bin/openssl", args, dir);
    const auto status = process.waitForExit(std::chrono::seconds(60));
    // The first argument is the subcommand and names the failed run in the message, so args must
    // not be empty.
    if (status != 0)
        throw std::runtime_error("openssl " + args.front() + " failed: " + process.errors());
}

std::vector<std::string> join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

} // namespace

TestCertificates::TestCertificates(const std::filesystem::path& directory) : m_dir(directory)
{
    m_authority = (m_dir / "ca.pem").string();
    m_authorityKey = (m_dir / "ca.key").string();
    openssl(m_dir, join({"req", "-x509"}, join(kNewKey, {"-keyout", m_authorityKey, "-out", m_authority, "-days", "2",
                                                         "-subj", "/CN=Velmora Test Authority"})));

    m_localhost = makeSigned("localhost", "DNS:localhost,IP:127.0.0.1");
    m_otherHost = makeSigned("other", "DNS:other.invalid");

    m_selfSigned = {(m_dir / "self.pem").string(), (m_dir / "self.key").string()};
    openssl(m_dir,
            join({"req", "-x509"},
                 join(kNewKey, {"-keyout", m_selfSigned.keyFile, "-out", m_selfSigned.certificateFile, "-days", "2",
                                "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1"})));
}

TlsIdentity TestCertificates::makeSigned(const std::string& name, const std::string& altNames)
{
    const std::string key = (m_dir / (name + ".key")).string();
    const std::string request = (m_dir / (name + ".csr")).string();
    const std::string certificate = (m_dir / (name + ".pem")).string();
    const std::string extensions = (m_dir / (name + ".ext")).string();
    // The temporary stream closes at the end of this statement, so the file is complete before
    // openssl reads it through -extfile.
    std::ofstream(extensions) << "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                                 "extendedKeyUsage=serverAuth\nsubjectAltName="
                              << altNames << "\n";

    openssl(m_dir, join({"req", "-new"}, join(kNewKey, {"-keyout", key, "-out", request, "-subj", "/CN=" + name})));
    openssl(m_dir, {"x509", "-req", "-in", request, "-CA", m_authority, "-CAkey", m_authorityKey, "-CAcreateserial",
                    "-out", certificate, "-days", "2", "-extfile", extensions});
    return {certificate, key};
}

void TestCertificates::trustAuthority() const
{
    // The 1 replaces a value already set. The variable belongs to the whole process and stays set
    // after this object is gone.
    setenv("SSL_CERT_FILE", m_authority.c_str(), 1);
}
