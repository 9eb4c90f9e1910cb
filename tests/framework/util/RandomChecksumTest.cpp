/*
 * Tests random integers by their bounds and coverage, as the values themselves vary, and Adler-32
 * checksums by fixed results.
 */
#include "framework/util/checksum.h"
#include "framework/util/random.h"

#include <gtest/gtest.h>
#include <set>
#include <string>

namespace {

TEST(RandomRangeTest, StaysWithinTheRangeAndCoversIt)
{
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t value = stdext::random_range(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LE(value, 3);
        seen.insert(value);
    }
    // Both ends are inclusive: -3 to 3 makes seven values, practically certain to turn up in 2000
    // draws.
    EXPECT_EQ(seen.size(), 7u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(stdext::random_range(42, 42), 42);
    // With the bounds reversed, the first argument comes back.
    EXPECT_EQ(stdext::random_range(5, 1), 5);
    const int32_t wide = stdext::random_range(INT32_MIN, INT32_MAX);
    (void)wide;
}

TEST(Adler32Test, MatchesTheReferenceValues)
{
    const uint8_t zero = 0;
    EXPECT_EQ(stdext::adler32(nullptr, 0), 1u);
    // Both sums end at 1, so the result is 1 * 65536 + 1.
    EXPECT_EQ(stdext::adler32(&zero, 1), 65537u);
    const std::string wiki = "Wikipedia";
    EXPECT_EQ(stdext::adler32(reinterpret_cast<const uint8_t*>(wiki.data()), wiki.size()), 0x11E60398u);
    const std::string big(100000, '\xff');
    // Long input crosses the 5552-byte reduction boundary many times.
    EXPECT_EQ(stdext::adler32(reinterpret_cast<const uint8_t*>(big.data()), big.size()), 0x149A302Cu);
}

} // namespace
