/*
 * Checks the stream's reads, writes and position in two settings: built straight from a string in
 * memory, and opened or created through a ResourceManager, where the bytes pass through PhysFS
 * until cache() loads them. Numbers are stored low byte first and a string is its 16-bit length
 * followed by its characters, so the tests can spell out the expected bytes. A failed getter, seek
 * or skip throws an exception whose text begins with the stream's name; failure() hands that text
 * back for comparison.
 */
#include "framework/resources/FileStream.h"
#include "framework/util/exception.h"

#include "ResourcesFixture.h"
#include "support/DataScrambler.h"
#include "support/Failure.h"

#include <gmock/gmock.h>

using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

// Makes the length prefix of a stored string: 8192 is 0x2000 and gives the bytes 00 20.
std::string littleEndian16(uint16_t value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

TEST(FileStreamTest, MemoryStreamReadsStopAtTheEndWithoutMoving)
{
    FileStream stream("mem", std::string("\x01\x02\x03", 3));
    EXPECT_EQ(stream.getU16(), 0x0201);
    // One byte is left and two are needed. The failed read must not use that byte up, or the
    // getU8() below would have nothing to read.
    EXPECT_EQ(failure([&] { stream.getU16(); }), "in file 'mem': read failed");
    EXPECT_EQ(stream.tell(), 2u);
    EXPECT_FALSE(stream.eof());
    EXPECT_EQ(stream.getU8(), 3);
    EXPECT_TRUE(stream.eof());

    FileStream values("values", std::string("\xfe\xff\xff\xff\x78\x56\x34\x12", 8));
    EXPECT_EQ(values.get32(), -2);
    EXPECT_EQ(values.getU32(), 0x12345678u);
}

TEST(FileStreamTest, SeekAndSkipAllowTheEndButNotBeyond)
{
    FileStream stream("mem", std::string(10, 'x'));
    stream.seek(10);
    EXPECT_TRUE(stream.eof());
    EXPECT_EQ(failure([&] { stream.seek(11); }), "in file 'mem': seek failed");
    stream.seek(4);
    // 4 + 7 is 11, one past the end; the position stays at 4, so skipping 6 still lands on the
    // end.
    EXPECT_EQ(failure([&] { stream.skip(7); }), "in file 'mem': seek failed");
    EXPECT_EQ(stream.tell(), 4u);
    stream.skip(6);
    EXPECT_EQ(stream.tell(), 10u);
}

TEST(FileStreamTest, CachedReadCopiesOnlyWholeItems)
{
    FileStream stream("mem", std::string(10, 'x'));
    uint32_t items[3] = {};
    // Ten bytes hold two whole items of four. The remaining two bytes stay unread, and asking
    // again gives 0 items instead of an exception.
    EXPECT_EQ(stream.read(items, 4, 3), 2u);
    EXPECT_EQ(stream.tell(), 8u);
    EXPECT_EQ(stream.read(items, 4, 1), 0u);
}

TEST(FileStreamTest, GetStringLengthLimits)
{
    struct Case
    {
        uint16_t storedLength;
        std::size_t available;
        std::string expected; ///< the text's length as text, or the failure message
    };
    // 8191 is the longest accepted length. 8192 is refused although its characters are present,
    // and 5 with 4 characters present fails as an ordinary short read.
    const Case cases[] = {
        {0, 0, "0"},
        {8191, 8191, "8191"},
        {8192, 8192, "in file 'mem': read failed because string is too big"},
        {5, 4, "in file 'mem': read failed"},
    };
    for (const Case& c : cases) {
        FileStream stream("mem", littleEndian16(c.storedLength) + std::string(c.available, 'a'));
        std::string outcome;
        try {
            outcome = std::to_string(stream.getString().size());
        } catch (const stdext::exception& e) {
            outcome = e.what();
        }
        EXPECT_EQ(outcome, c.expected) << c.storedLength;
    }
}

TEST(FileStreamTest, WritesLandAtThePositionAndGrowTheData)
{
    FileStream stream("mem", std::string());
    stream.addU32(1);
    stream.addU8(2);
    stream.addU16(0x0403);
    stream.addString("hi");
    stream.seek(0);
    EXPECT_EQ(stream.getU32(), 1u);
    EXPECT_EQ(stream.getU8(), 2);
    EXPECT_EQ(stream.getU16(), 0x0403);
    EXPECT_EQ(stream.getString(), "hi");

    // A byte written after a seek overwrites in place, like the wider writes, and the position moves
    // past it, not past the end.
    stream.seek(1);
    stream.addU8(0xAA);
    EXPECT_EQ(stream.tell(), 2u);
    EXPECT_EQ(stream.size(), 11u);
    stream.seek(0);
    EXPECT_EQ(stream.getU32(), 0x0000AA01u);
    stream.seek(3);
    stream.addU32(0x77665544); // crosses the old end
    EXPECT_EQ(stream.size(), 11u);
    // Bytes 9 and 10 are overwritten and two more are appended, so 11 bytes become 13.
    stream.seek(9);
    stream.addU32(0xDDCCBBAA);
    EXPECT_EQ(stream.size(), 13u);
    EXPECT_EQ(stream.tell(), 13u);
}

class FileStreamFileTest : public ResourcesTest
{};

TEST_F(FileStreamFileTest, UncachedReadsGoThroughPhysfs)
{
    writeFile(m_work / "values.bin",
              std::string("\x2a\x34\x12\x78\x56\x34\x12\xfe\xff\xff\xff", 11) + littleEndian16(3) + "abc");
    const FileStreamPtr stream = resources.openFile("/values.bin");
    EXPECT_FALSE(stream->isCaching());
    EXPECT_EQ(stream->size(), 16u);
    EXPECT_EQ(stream->getU8(), 0x2a);
    EXPECT_EQ(stream->getU16(), 0x1234);
    EXPECT_EQ(stream->getU32(), 0x12345678u);
    EXPECT_EQ(stream->get32(), -2);
    EXPECT_EQ(stream->getString(), "abc");
    EXPECT_TRUE(stream->eof());
    EXPECT_THAT(failure([&] { stream->getU8(); }), StartsWith("in file '/values.bin': read failed: "));
    EXPECT_EQ(failure([&] { stream->flush(); }), "in file '/values.bin': filestream is not writeable");

    const FileStreamPtr big = resources.openFile("/values.bin");
    big->skip(11);
    big->seek(11);
    EXPECT_EQ(big->tell(), 11u);
    writeFile(m_work / "long.bin", littleEndian16(8192) + std::string(8192, 'x'));
    EXPECT_EQ(failure([&] { resources.openFile("/long.bin")->getString(); }),
              "in file '/long.bin': read failed because string is too big");
    writeFile(m_work / "short.bin", littleEndian16(10) + "abc");
    EXPECT_THAT(failure([&] { resources.openFile("/short.bin")->getString(); }),
                StartsWith("in file '/short.bin': read failed"));
}

TEST_F(FileStreamFileTest, CachingKeepsThePositionAndDescramblesScrambledFiles)
{
    std::string plain(40000, '\0');
    // i * 7 repeats after 256 bytes; adding i / 300 shifts the pattern along the file, so a block
    // put in the wrong place would not match.
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<char>(i * 7 + i / 300);
    writeFile(m_work / "plain.bin", plain);
    writeFile(m_work / "scrambled.bin", scrambleDataFile(plain));

    const FileStreamPtr stream = resources.openFile("/plain.bin");
    // Moves off the start first, so the test can tell a kept position from one reset to 0.
    stream->getU32();
    stream->cache();
    EXPECT_TRUE(stream->isCaching());
    EXPECT_EQ(stream->tell(), 4u);
    EXPECT_EQ(stream->size(), plain.size());

    const FileStreamPtr scrambled = resources.openFile("/scrambled.bin");
    // Set before cache(), so that the bytes are descrambled as they are loaded.
    scrambled->setScrambled(true);
    scrambled->cache();
    std::string read(plain.size(), '\0');
    EXPECT_EQ(scrambled->read(read.data(), 1, static_cast<uint32_t>(read.size())), plain.size());
    EXPECT_EQ(read, plain);
}

TEST_F(FileStreamFileTest, WriteableCachedStreamWritesOnFlush)
{
    const FileStreamPtr stream = resources.createFile("out.bin");
    stream->cache();
    stream->addU32(1);
    stream->addU8(2);
    // The cached stream keeps its writes to itself: the file exists but stays empty until flush().
    EXPECT_EQ(readFile(writeDir() / "out.bin"), "");
    stream->flush();
    stream->close();
    EXPECT_EQ(readFile(writeDir() / "out.bin"), std::string("\x01\x00\x00\x00\x02", 5));

    FileStreamPtr direct = resources.createFile("direct.bin");
    direct->addU16(0x0201);
    direct->addU8(3);
    direct->addString("ab");
    direct->addU32(0x07060504);
    // Drops the last handle, which closes the file, before its content is read back.
    direct.reset();
    // The literal is split before "ab" because a and b are hex digits and would otherwise be read
    // as part of the \x00 escape.
    EXPECT_EQ(readFile(writeDir() / "direct.bin"), std::string("\x01\x02\x03\x02\x00"
                                                               "ab\x04\x05\x06\x07",
                                                               11));
}

/// Files of the kernel's sysfs report a length of 4096 bytes and deliver a few: a short read.
TEST_F(FileStreamFileTest, ShortReadFailsInsteadOfPaddingWithZeros)
{
    const fs::path dir = "/sys/kernel/mm/transparent_hugepage";
    if (!fs::exists(dir / "enabled"))
        GTEST_SKIP() << "no sysfs file to read short";
    ASSERT_TRUE(resources.addSearchPath(dir.string(), true));
    const FileStreamPtr stream = resources.openFile("/enabled");
    // The premise of the test: the file reports more bytes than it delivers. Reading throws, while
    // getFileHash() reports the same failure as an empty string.
    ASSERT_GT(stream->size(), readFile(dir / "enabled").size());
    EXPECT_THAT(failure([&] { stream->cache(); }), StartsWith("in file '/enabled': unable to read file data"));
    EXPECT_THAT(failure([&] { resources.readFileContents("/enabled"); }),
                StartsWith("in file '/enabled': read failed"));
    EXPECT_EQ(resources.getFileHash("/enabled"), "");
}

} // namespace
