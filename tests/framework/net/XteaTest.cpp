/*
 * Checks the XTEA cipher against known answers, for single blocks and longer buffers. Words are
 * laid out as bytes, encrypted in place, compared and decrypted back. The longer buffers show that
 * each eight-byte block is handled alone and that bytes short of a block stay as they were.
 */
#include "framework/net/Xtea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// Published XTEA vectors give words; the protocol carries each word little-endian.
std::vector<uint8_t> wordsToBytes(uint32_t v0, uint32_t v1)
{
    std::vector<uint8_t> bytes(8);
    // Copies the words in host order, which is the protocol's order on a little-endian machine:
    // 0x41424344 becomes 44 43 42 41.
    std::memcpy(bytes.data(), &v0, 4);
    std::memcpy(bytes.data() + 4, &v1, 4);
    return bytes;
}

struct KnownAnswer
{
    xtea::Key key;
    uint32_t plain[2];
    uint32_t cipher[2];
};

const KnownAnswer kVectors[] = {
    {{0, 0, 0, 0}, {0, 0}, {0xdee9d4d8, 0xf7131ed9}},
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f}, {0x41424344, 0x45464748}, {0x497df3d0, 0x72612cb5}},
    {{0x00010203, 0x04050607, 0x08090a0b, 0x0c0d0e0f}, {0x41414141, 0x41414141}, {0xe78f2d13, 0x744341d8}},
};

} // namespace

TEST(XteaTest, EncryptsAndDecryptsTheKnownAnswers)
{
    for (const KnownAnswer& v : kVectors) {
        std::vector<uint8_t> block = wordsToBytes(v.plain[0], v.plain[1]);
        xtea::encrypt(block.data(), block.size(), v.key);
        EXPECT_EQ(block, wordsToBytes(v.cipher[0], v.cipher[1]));
        xtea::decrypt(block.data(), block.size(), v.key);
        EXPECT_EQ(block, wordsToBytes(v.plain[0], v.plain[1]));
    }
}

TEST(XteaTest, BlocksAreIndependentAndAPartialTailIsUntouched)
{
    const KnownAnswer& v = kVectors[1];
    std::vector<uint8_t> bytes = wordsToBytes(v.plain[0], v.plain[1]);
    // A separate copy, because a vector must not be given its own range to insert.
    const std::vector<uint8_t> block = bytes;
    bytes.insert(bytes.end(), block.begin(), block.end());
    // Makes 19 bytes: two equal blocks, which must encrypt equally, and a tail of three.
    bytes.insert(bytes.end(), {1, 2, 3});

    xtea::encrypt(bytes.data(), bytes.size(), v.key);

    const std::vector<uint8_t> cipher = wordsToBytes(v.cipher[0], v.cipher[1]);
    EXPECT_TRUE(std::equal(cipher.begin(), cipher.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(cipher.begin(), cipher.end(), bytes.begin() + 8)); // no chaining
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 3, bytes.end()), (std::vector<uint8_t>{1, 2, 3}));
}

TEST(XteaTest, LongBuffersMatchTheKnownAnswersBlockByBlock)
{
    // Two answers under one key, alternating, so that a block mixed up with its neighbour shows.
    const KnownAnswer& a = kVectors[1];
    const KnownAnswer& b = kVectors[2];
    // The counts lie just below, at and just above multiples of eight, so code that takes eight
    // blocks at a time would run with and without leftovers. 41 is five such groups and one block.
    for (const size_t blocks : {1u, 7u, 8u, 9u, 16u, 17u, 41u}) {
        std::vector<uint8_t> bytes;
        std::vector<uint8_t> expected;
        for (size_t i = 0; i < blocks; ++i) {
            const KnownAnswer& v = i % 2 ? b : a;
            const std::vector<uint8_t> plain = wordsToBytes(v.plain[0], v.plain[1]);
            const std::vector<uint8_t> cipher = wordsToBytes(v.cipher[0], v.cipher[1]);
            bytes.insert(bytes.end(), plain.begin(), plain.end());
            expected.insert(expected.end(), cipher.begin(), cipher.end());
        }
        // The same tail goes on both sides, so the full comparison also proves that it was not
        // touched.
        bytes.insert(bytes.end(), {7, 8, 9});
        expected.insert(expected.end(), {7, 8, 9});
        // Kept for the way back, since encryption overwrites the buffer.
        const std::vector<uint8_t> plain = bytes;

        xtea::encrypt(bytes.data(), bytes.size(), a.key);
        EXPECT_EQ(bytes, expected) << blocks << " blocks";
        xtea::decrypt(bytes.data(), bytes.size(), a.key);
        EXPECT_EQ(bytes, plain) << blocks << " blocks";
    }
}
