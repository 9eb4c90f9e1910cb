#pragma once

#include "support/ServerMessage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

/// One request the client sent after the login: its u16 opcode and the bytes after it.
struct ClientRequest
{
    uint16_t opcode = 0;
    std::string payload;
};

/// Reads the fields of a request payload in order; throws std::out_of_range past its end.
class RequestReader
{
public:
    explicit RequestReader(const std::string& payload) : m_bytes(payload) {}

    uint8_t u8();
    uint16_t u16();
    uint32_t u32();
    uint64_t u64();
    std::string string();
    WirePosition position();
    std::size_t remaining() const { return m_bytes.size() - m_at; }
    bool atEnd() const { return remaining() == 0; }

private:
    uint64_t number(std::size_t width);

    const std::string& m_bytes;
    std::size_t m_at = 0;
};

/// A request decoded by the server's own table of request layouts: the name of the client's send
/// function and the fields in wire order (a thing reference is its position, thing id and stack
/// position).
struct DecodedRequest
{
    using Field = std::variant<uint64_t, std::string, WirePosition>;
    std::string name;
    std::vector<Field> fields;

    /// "sendMove((100,200,7), 3031, 1, (101,200,7), 5)": numbers in decimal, strings quoted.
    std::string toString() const;
};

/// Decodes a request whose payload must be exactly its layout; nullopt with `error` set for an
/// unknown opcode, a payload cut short, or bytes left over.
std::optional<DecodedRequest> decodeRequest(const ClientRequest& request, std::string* error = nullptr);
/// decodeRequest's text, or "<error>" with the reason.
std::string describeRequest(const ClientRequest& request);
