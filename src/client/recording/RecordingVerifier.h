#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class RecordingFile;
struct RecordingHeader;

/// Checks that the first signed records of a recording are what the game server sent: the server
/// signed (RSASSA-PKCS1-v1_5 with SHA-256) a text made of the header's identity, the three numbers it
/// gave and a SHA-256 over those records' sizes and payloads. Record times are not covered.
class RecordingVerifier
{
public:
    using Digest = std::array<uint8_t, 32>;

    /// "valid", "invalid" or "unverified" (no signature, or no key to check it with).
    static const char* const kValid;
    static const char* const kInvalid;
    static const char* const kUnverified;

    /// The verdict for `file` under `publicKeyHex` (the RSA modulus as hexadecimal text, at most 2048
    /// bits, exponent 65537). `lastSignedTime` receives the time of the last signed record when the
    /// records could be read. The file's position is kept.
    static std::string verify(RecordingFile& file, std::string_view publicKeyHex, uint32_t* lastSignedTime = nullptr);

    /// SHA-256 over the first `count` records from the file's position, each as its two size bytes and
    /// its payload; nullopt when a record is missing or damaged. Leaves the position after them.
    static std::optional<Digest> digestPackets(RecordingFile& file, uint32_t count, uint32_t* lastTime = nullptr);

    /// The text the server signs for this header and packet digest.
    static std::string signedText(const RecordingHeader& header, const Digest& packetDigest);

    /// True when `signature` is a valid signature of `text` under the key; false for a malformed key.
    static bool verifySignature(std::string_view publicKeyHex, std::string_view signature, std::string_view text);
};
