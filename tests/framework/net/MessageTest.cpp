/*
 * Pins down how messages are read and written byte by byte: little-endian integers,
 * length-prefixed strings, Adler-32 checksums, header room and RSA encryption in place. The input
 * tests load raw bytes, read them back and check that a refused read throws and where it leaves
 * the read position. The output tests append values, let headers grow backwards in front of them
 * and compare the result with exact bytes. Both directions are pushed to the edges of a 65536-byte
 * buffer, in which eight bytes are normally kept free for headers.
 */
#include "framework/crypt/Crypt.h"
#include "framework/net/InputMessage.h"
#include "framework/net/OutputMessage.h"
#include "framework/util/checksum.h"
#include "framework/util/exception.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>

using testing::StrEq;
using testing::ThrowsMessage;

namespace {

std::string bytes(std::initializer_list<uint8_t> list)
{
    return std::string(list.begin(), list.end());
}

// The read position starts at the first byte of body, so getReadSize counts from 0 in the tests
// that use this.
std::shared_ptr<InputMessage> inputWith(const std::string& body)
{
    auto message = std::make_shared<InputMessage>();
    message->setBuffer(body);
    return message;
}

} // namespace

TEST(InputMessageTest, ANewMessageIsAtItsEnd)
{
    InputMessage message;
    EXPECT_TRUE(message.eof());
    EXPECT_EQ(message.getUnreadSize(), 0);
    EXPECT_THAT([&] { message.getU8(); }, ThrowsMessage<stdext::exception>(StrEq("InputMessage eof reached")));
}

TEST(InputMessageTest, ReadsLittleEndianValuesOfEveryWidth)
{
    // The 24 bytes split into 1 (U8), 2 (U16), 4 and 4 (S32), 8 (S64), 1 (S8) and a string of 2
    // length bytes plus "hi". The values 32768 and 2147483648 have the top bit of their lower half
    // set, so widening them from a narrower signed read would turn them negative.
    auto message = inputWith(bytes({0x01, 0x34, 0x12, 0x00, 0x80, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00,
                                    0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, 0xFE, 0x02, 0x00, 'h',  'i'}));
    EXPECT_EQ(message->getU8(), 0x01);
    // Peeking gives the value but leaves the read size at 1; the getU16 after it returns the same
    // value and moves on to 3.
    EXPECT_EQ(message->peekU16(), 0x1234);
    EXPECT_EQ(message->getReadSize(), 1);
    EXPECT_EQ(message->getU16(), 0x1234);
    EXPECT_EQ(message->getReadSize(), 3);
    EXPECT_EQ(message->getS32(), 32768);
    EXPECT_EQ(message->getS32(), -1);
    EXPECT_EQ(message->getS64(), 2147483648LL);
    EXPECT_EQ(message->getS8(), -2);
    EXPECT_EQ(message->getString(), "hi");
    EXPECT_TRUE(message->eof());
    EXPECT_EQ(message->getBuffer().size(), 24u);
}

TEST(InputMessageTest, ReadsPastTheMessageThrowAndLeaveThePositionAlone)
{
    auto message = inputWith(bytes({0x01, 0x02, 0x03}));
    // Three bytes cannot satisfy a four-byte read. Nothing is consumed by the failure, so the
    // later getU16 still starts at the first byte and reads 01 02 as 0x0201.
    EXPECT_THROW(message->getU32(), stdext::exception);
    EXPECT_EQ(message->getReadSize(), 0);
    EXPECT_THROW(message->peekU64(), stdext::exception);
    EXPECT_EQ(message->getU16(), 0x0201);

    // A string whose text is missing: the length stays consumed.
    auto cut = inputWith(bytes({0x05, 0x00, 'a', 'b'}));
    // The length 5 is read first, then only two bytes of text remain, so the read size ends at 2
    // and not at 0.
    EXPECT_THAT([&] { cut->getString(); }, ThrowsMessage<stdext::exception>(StrEq("InputMessage eof reached")));
    EXPECT_EQ(cut->getReadSize(), 2);
}

TEST(InputMessageTest, SkippingOutsideTheMessageFailsLikeAReadAndMovesNothing)
{
    // A script, or a script protocol that skips a count taken from a server message, reaches any count.
    for (int skip : {-1, -9, INT_MIN, 3, 70000, INT_MAX}) {
        // Two bytes are unread, so 3 is the smallest count that is too large. The others are
        // negative, beyond 16 bits, or so large that adding them to a position would overflow an
        // int; all must fail before the position changes.
        auto message = inputWith(bytes({1, 2}));
        EXPECT_THAT([&] { message->skipBytes(skip); },
                    ThrowsMessage<stdext::exception>(StrEq("InputMessage eof reached")))
            << skip;
        EXPECT_EQ(message->getReadSize(), 0) << skip;
        EXPECT_EQ(message->getUnreadSize(), 2) << skip;
        EXPECT_FALSE(message->eof()) << skip;
        EXPECT_EQ(message->getU8(), 1) << skip;
    }

    auto empty = inputWith("");
    EXPECT_THROW(empty->skipBytes(INT_MAX), stdext::exception);
    EXPECT_EQ(empty->getReadSize(), 0);
    EXPECT_TRUE(empty->eof());

    // The end itself is a legal position: skipping exactly the three unread bytes succeeds, and
    // only the next read throws.
    auto message = inputWith(bytes({1, 2, 3}));
    message->skipBytes(0);
    message->skipBytes(3);
    EXPECT_TRUE(message->eof());
    EXPECT_EQ(message->getUnreadSize(), 0);
    EXPECT_THROW(message->getU8(), stdext::exception);
}

TEST(InputMessageTest, BuffersAndHeadersMustFit)
{
    InputMessage message;
    // 65528 bytes plus the eight of header room make 65536, the whole buffer; one byte more is
    // refused.
    EXPECT_NO_THROW(message.setBuffer(std::string(65528, 'x')));
    EXPECT_EQ(message.getUnreadSize(), 65528);
    EXPECT_THAT([&] { message.setBuffer(std::string(65529, 'x')); },
                ThrowsMessage<stdext::exception>(StrEq("InputMessage max buffer size reached")));
    EXPECT_THROW(message.setHeaderSize(9), stdext::exception);
    EXPECT_THROW(message.setHeaderSize(-1), stdext::exception);

    // A header size of 8 uses up the header room, so filling starts at the front of the buffer and
    // all 65536 bytes fit.
    message.reset();
    message.setHeaderSize(8);
    const std::string big(65536, 'y');
    EXPECT_THROW(message.fillBuffer(reinterpret_cast<const uint8_t*>(big.data()), 65537), stdext::exception);
    EXPECT_NO_THROW(message.fillBuffer(reinterpret_cast<const uint8_t*>(big.data()), 65536));
    EXPECT_EQ(message.getMessageSize(), 65536);
    // A second append at the same read position would let the message claim bytes past the buffer.
    EXPECT_THROW(message.fillBuffer(reinterpret_cast<const uint8_t*>(big.data()), 1), stdext::exception);
    // Moves to the last byte of the full buffer, which must still be readable.
    message.skipBytes(65535);
    EXPECT_EQ(message.getU8(), 'y');
    EXPECT_THROW(message.getU8(), stdext::exception);
}

TEST(InputMessageTest, ChecksumCoversEverythingAfterIt)
{
    const std::string body = "payload";
    const uint32_t sum = stdext::adler32(reinterpret_cast<const uint8_t*>(body.data()), body.size());
    // Copies the checksum in the host's byte order, which is the message's little-endian order on
    // a little-endian machine.
    std::string frame(reinterpret_cast<const char*>(&sum), 4);
    frame += body;

    EXPECT_TRUE(inputWith(frame)->readChecksum());
    // Starts at 4 to leave the stored checksum alone and damage one body byte at a time. A flipped
    // low bit changes that byte by one, which always changes the Adler-32 sum.
    for (std::size_t i = 4; i < frame.size(); ++i) {
        std::string changed = frame;
        changed[i] ^= 0x01;
        EXPECT_FALSE(inputWith(changed)->readChecksum()) << i;
    }
    // Three bytes are too few for the checksum itself, which is a failed read and not a mismatch.
    EXPECT_THROW(inputWith("abc")->readChecksum(), stdext::exception);
}

TEST(OutputMessageTest, HeadersGrowInFrontOfTheBody)
{
    OutputMessage message;
    message.addU16(0x1234);
    EXPECT_EQ(message.getBuffer(), bytes({0x34, 0x12}));
    // The size 2 goes in front of the body as 02 00, and the body bytes stay where they are.
    message.writeMessageSize();
    EXPECT_EQ(message.getBuffer(), bytes({0x02, 0x00, 0x34, 0x12}));

    message.reset();
    message.addU8(0xAB);
    message.addU32(0x01020304);
    message.addU64(0x1122334455667788ULL);
    // An empty string still writes its two length bytes, the two zeros at the end of the expected
    // buffer.
    message.addString("");
    EXPECT_EQ(message.getBuffer(),
              bytes({0xAB, 0x04, 0x03, 0x02, 0x01, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x00, 0x00}));
    // Taken before writeChecksum, because the sum covers only the 1 + 4 + 8 + 2 = 15 bytes already
    // present. The four checksum bytes then make 19.
    const uint32_t sum = stdext::adler32(reinterpret_cast<const uint8_t*>(message.getBuffer().data()), 15);
    message.writeChecksum();
    EXPECT_EQ(message.getMessageSize(), 19);
    EXPECT_EQ(message.getBuffer().substr(0, 4), std::string(reinterpret_cast<const char*>(&sum), 4));
}

TEST(OutputMessageTest, HeaderRoomIsEightBytes)
{
    OutputMessage message;
    message.addU8(1);
    // Four sizes of two bytes each use up the header room and bring the header position from 8 to
    // 0. The message then measures 1 + 8 = 9 bytes, and the refused headers below must not change
    // that.
    for (int i = 0; i < 4; ++i)
        message.writeMessageSize();
    EXPECT_EQ(message.getHeaderPos(), 0);
    EXPECT_THROW(message.writeMessageSize(), stdext::exception);
    EXPECT_THROW(message.writeChecksum(), stdext::exception);
    EXPECT_EQ(message.getMessageSize(), 9);
}

TEST(OutputMessageTest, StringsAndPaddingMustFit)
{
    OutputMessage message;
    EXPECT_THAT([&] { message.addString(std::string(70000, 'x')); },
                ThrowsMessage<stdext::exception>(StrEq("string length > 65536")));
    // This length passes the string limit, but with its two length bytes it needs 65532 and only
    // 65528 are free. The size stays 0 afterwards, so no lone length prefix is left behind.
    EXPECT_THAT([&] { message.addString(std::string(65530, 'x')); },
                ThrowsMessage<stdext::exception>(StrEq("OutputMessage max buffer size reached")));
    EXPECT_EQ(message.getMessageSize(), 0);

    // Zero and negative counts are accepted and write nothing.
    message.addPaddingBytes(0, 0x33);
    message.addPaddingBytes(-3, 0x33);
    EXPECT_EQ(message.getMessageSize(), 0);
    message.addPaddingBytes(3, 0x33);
    EXPECT_EQ(message.getBuffer(), "333");
    EXPECT_THROW(message.addPaddingBytes(INT_MAX, 0), stdext::exception);
    // Eight bytes of header room plus three of padding; the refused call did not move the
    // position.
    EXPECT_EQ(message.getWritePos(), 11);
}

TEST(OutputMessageTest, PositionsSetByScriptsNeverLeadOutsideTheBuffer)
{
    OutputMessage message;
    EXPECT_THROW(message.setWritePos(65536), stdext::exception);
    EXPECT_THROW(message.setWritePos(-1), stdext::exception);
    EXPECT_THROW(message.setMessageSize(65529), stdext::exception); // header position 8
    EXPECT_THROW(message.setMessageSize(-1), stdext::exception);
    EXPECT_EQ(message.getWritePos(), 8);

    // One byte of the buffer is left here: a U16 is refused whole, while a U8 still fits.
    message.setWritePos(65535);
    EXPECT_THROW(message.addU16(1), stdext::exception);
    message.addU8(7);
    EXPECT_EQ(message.getWritePos(), 0); // 16-bit position wraps like the wire field

    // From header position 8 this size reaches exactly to the end of the buffer. The write at
    // position 0 is in range by itself but still raises the size to 65529, so getBuffer and
    // writeChecksum have to check again.
    message.setMessageSize(65528);
    message.setWritePos(0);
    message.addU8(1); // the size now claims one byte more than the buffer holds
    EXPECT_THROW(message.getBuffer(), stdext::exception);
    EXPECT_THROW(message.writeChecksum(), stdext::exception);

    // Room is counted from the write position, as for every other write.
    const std::string payload(65520, 'p');
    OutputMessage resent;
    resent.setBuffer(reinterpret_cast<const uint8_t*>(payload.data()), payload.size());
    EXPECT_EQ(resent.getBuffer(), payload);
    resent.setWritePos(0);
    const std::string whole(65529, 'w');
    EXPECT_THROW(resent.setBuffer(reinterpret_cast<const uint8_t*>(whole.data()), whole.size()), stdext::exception);
    // The refused setBuffer left the earlier content and size in place.
    EXPECT_EQ(resent.getBuffer(), payload);
}

TEST(OutputMessageTest, RsaEncryptsTheLastKeySizeBytes)
{
    const int keySize = g_crypt.rsaGetSize();
    ASSERT_GT(keySize, 0);

    OutputMessage small;
    // One byte short of a block, so encryption is refused and the content stays as it was.
    small.addPaddingBytes(keySize - 1, 0);
    EXPECT_THAT([&] { small.encryptRsa(); },
                ThrowsMessage<stdext::exception>(StrEq("insufficient bytes in buffer to encrypt")));
    EXPECT_EQ(small.getBuffer(), std::string(keySize - 1, '\0'));

    OutputMessage message;
    // These two bytes lie before the block. The zero byte and the keySize - 1 padding bytes make
    // up exactly one block, so only they may change and the total size stays the same.
    message.addU16(0xBEEF);
    message.addU8(0); // the block's first byte keeps the number below the modulus
    message.addPaddingBytes(keySize - 1, 0x5A);
    const std::string before = message.getBuffer();
    EXPECT_TRUE(message.encryptRsa());
    const std::string after = message.getBuffer();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after.substr(0, 2), before.substr(0, 2));
    EXPECT_NE(after.substr(2), before.substr(2));

    OutputMessage tooLarge;
    // A block of only 0xFF bytes is the largest number of that length, so it cannot be below the
    // modulus as RSA requires.
    tooLarge.addPaddingBytes(keySize, 0xFF);
    EXPECT_THAT([&] { tooLarge.encryptRsa(); }, ThrowsMessage<stdext::exception>(StrEq("rsa encryption failed")));
}
