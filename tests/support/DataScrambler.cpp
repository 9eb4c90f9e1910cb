/*
 * XORs each byte with the key byte for its position, so a second pass restores the input.
 */
#include "support/DataScrambler.h"

#include "framework/resources/DataScrambling.h"

std::string scrambleDataFile(std::string bytes)
{
    for (std::size_t position = 0; position < bytes.size(); ++position)
        bytes[position] = static_cast<char>(static_cast<uint8_t>(bytes[position]) ^ scrambling::keyByte(position));
    return bytes;
}
