/*
 * Decodes a login message in two passes. The clear fields are read from the front of the packet,
 * and what is left must be exactly one RSA block, which is decrypted and read by a second reader.
 * Each pass ends at the first failed check, so the caller gets either a complete LoginPacket or
 * nullopt with one reason.
 */
#include "support/LoginPacket.h"

#include "support/ClientRequest.h"
#include "support/TestRsaKey.h"

#include <stdexcept>

std::optional<LoginPacket> LoginPacket::parse(const std::string& packet, const TestRsaKey& key, std::string* error)
{
    auto fail = [error](const std::string& why) -> std::optional<LoginPacket> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    LoginPacket login;
    std::string block;
    try {
        RequestReader reader(packet);
        login.kind = reader.u8();
        if (login.kind != 10 && login.kind != 11)
            return fail("unknown login kind " + std::to_string(login.kind));
        login.osType = reader.u16();
        login.clientVersion = reader.u32();
        login.season = reader.u32();
        login.patch = reader.u32();
        login.reserved = reader.u16();
        login.characterName = reader.string();
        login.machineId = reader.string();
        login.datHash = reader.string();
        login.sprHash = reader.string();
        login.binHash = reader.string();
        login.modHash = reader.string();
        // No length field precedes the block, so its size is whatever follows `modHash`: with a
        // 128-byte key, 129 bytes left over are refused before any decryption.
        if (reader.remaining() != std::size_t(key.size()))
            return fail("RSA block of " + std::to_string(reader.remaining()) + " bytes, the key has " +
                        std::to_string(key.size()));
        block = key.decrypt(packet.substr(packet.size() - reader.remaining()));
    } catch (const std::out_of_range& cut) {
        return fail(std::string("login packet cut short: ") + cut.what());
    }
    if (block.empty() || block[0] != '\0')
        return fail("RSA block does not open with the server's key");

    try {
        RequestReader reader(block);
        // Steps over the zero byte checked above, so the key words start at offset 1.
        reader.u8();
        for (uint32_t& word : login.xteaKey)
            word = reader.u32();
        if (login.kind == 11) {
            login.token = reader.string();
            login.spectate = reader.u8();
        } else {
            login.accountName = reader.string();
            login.password = reader.string();
        }
        login.challengeTimestamp = reader.u32();
        login.challengeRandom = reader.u8();
        login.recording = reader.u8();
        // Size minus remaining is the offset of the first unread byte: 100 unread bytes of 128
        // start the search at 28. With none unread it starts at the end, finds nothing and passes.
        if (block.find_first_not_of('\0', block.size() - reader.remaining()) != std::string::npos)
            return fail("RSA block padding is not zero");
    } catch (const std::out_of_range& cut) {
        return fail(std::string("RSA block cut short: ") + cut.what());
    }
    return login;
}
