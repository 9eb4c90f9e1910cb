#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

/// Writes ".velcam" recordings of any format for the tests, including damaged ones: separate code from
/// the client's reader and recorder, so that one mistake is not made twice.
struct TestRecording
{
    uint32_t format = 4;
    uint32_t version = 0;
    uint32_t seconds = 0;
    uint32_t packets = 0;
    std::string name = "test.velcam";
    std::string commit;
    std::string datHash;
    std::string sprHash;
    std::string binHash;
    std::string modHash;
    uint32_t signedPackets = 0;
    /// Written as a string from format 3 on; empty gives an empty string, not 256 zero bytes.
    std::string signature;
    uint32_t valueA = 0;
    uint32_t valueB = 0;
    uint32_t loginTime = 0;

    struct Record
    {
        Record(uint32_t time, std::string payload, std::optional<uint16_t> sizeField = {})
            : time(time), payload(std::move(payload)), sizeField(sizeField)
        {}

        uint32_t time = 0;
        std::string payload;
        /// A size field other than the payload's length (for oversized or cut-short records).
        std::optional<uint16_t> sizeField;
    };
    std::vector<Record> records;

    /// The header's fields of this format only.
    std::string header() const;
    /// The header followed by every record.
    std::string bytes() const;
    /// The text the game server signs over the header and the first `signedPackets` records, built
    /// from the wire layout of the signature answer.
    std::string signedText() const;
};

/// A 2048-bit RSA key made for the test run: the server's side of the recording signature.
class TestSigningKey
{
public:
    TestSigningKey();
    ~TestSigningKey();
    TestSigningKey(const TestSigningKey&) = delete;
    TestSigningKey& operator=(const TestSigningKey&) = delete;

    /// The modulus as upper-case hexadecimal digits, the form the client's setting takes.
    std::string modulusHex() const;
    /// RSASSA-PKCS1-v1_5 over SHA-256 of `text`: 256 bytes.
    std::string sign(const std::string& text) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};
