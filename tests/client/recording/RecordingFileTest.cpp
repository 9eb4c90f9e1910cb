/*
 * Checks that RecordingFile reads what the test support writes, and that RecordingWriter produces
 * files RecordingFile accepts. A file is a header whose fields depend on its format, 0 to 4,
 * followed by records of time, size and payload. Constructing a RecordingFile parses the header
 * and throws if it cannot; records are then read in order from a position that a failed read
 * leaves unchanged. Most expectations compare the exact error text through errorOf.
 */
#include "client/recording/RecordingFile.h"
#include "client/recording/RecordingWriter.h"

#include "framework/util/exception.h"
#include "support/RecordingFileWriter.h"

#include <gtest/gtest.h>

namespace {

// Fills every field whatever the format, so a test can see that a field an older format lacks
// reads back blank rather than merely unset.
TestRecording fullRecording(uint32_t format)
{
    TestRecording r;
    r.format = format;
    r.version = 0x030E9F;
    r.seconds = 90;
    r.packets = 2;
    r.name = "Knight";
    r.commit = "abc123";
    r.datHash = "dat";
    r.sprHash = "spr";
    r.binHash = "bin";
    r.modHash = "mod";
    r.signedPackets = 2;
    r.signature = std::string(256, 'S');
    r.valueA = 7;
    r.valueB = 8;
    r.loginTime = 9;
    // The length 2 is given because the payload holds a zero byte, at which a plain literal would
    // end. The 300-byte payload needs both bytes of the size field.
    r.records = {{10, std::string("\x1D\x00", 2)}, {2500, std::string(300, 'p')}};
    return r;
}

// Returns the text of a stdext::exception, or "no error" when the action returns normally. Other
// exception types pass through and fail the calling test.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const stdext::exception& e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(RecordingFileTest, ReadsTheFieldsOfEachFormatAndTheRecordsAfterThem)
{
    for (uint32_t format = 0; format <= 4; ++format) {
        SCOPED_TRACE(format);
        const TestRecording written = fullRecording(format);
        RecordingFile file(written.bytes());
        const RecordingHeader& h = file.header();
        EXPECT_EQ(h.format, format);
        EXPECT_EQ(h.version, written.version);
        EXPECT_EQ(h.seconds, 90u);
        EXPECT_EQ(h.packets, 2u);
        EXPECT_EQ(h.name, "Knight");
        // The hashes come with format 2, the signature with 3 and the login time with 4; older
        // formats give empty strings and zeros.
        EXPECT_EQ(h.commit, format >= 2 ? "abc123" : "");
        EXPECT_EQ(h.modHash, format >= 2 ? "mod" : "");
        EXPECT_EQ(h.signedPackets, format >= 3 ? 2u : 0u);
        EXPECT_EQ(h.signature.size(), format >= 3 ? 256u : 0u);
        EXPECT_EQ(h.loginTime, format >= 4 ? 9u : 0u);
        EXPECT_EQ(file.firstRecordOffset(), written.header().size());

        const RecordingRecord first = file.readRecord();
        EXPECT_EQ(first.time, 10u);
        EXPECT_EQ(first.payload, std::string("\x1D\x00", 2));
        // readTime and readPayload, called in this order, read one record in two halves and end
        // where readRecord would.
        EXPECT_EQ(file.readTime(), 2500u);
        EXPECT_EQ(file.readPayload(), std::string(300, 'p'));
        EXPECT_TRUE(file.atEnd());
        EXPECT_EQ(errorOf([&] { file.readTime(); }), "the recording has no more packets");
    }
}

TEST(RecordingFileTest, RefusesUnknownFormatsDamagedSignaturesAndCutHeaders)
{
    TestRecording format5 = fullRecording(4);
    format5.format = 5;
    // Format 3 is the oldest that carries a signature, so its length can be checked there.
    TestRecording shortSignature = fullRecording(3);
    shortSignature.signature = std::string(128, 's');
    TestRecording longName = fullRecording(1);
    // One byte more than the longest string accepted, 8191.
    longName.name = std::string(8192, 'n');

    struct Case
    {
        const char* what;
        std::string bytes;
        std::string error;
    };
    // The second case is a file of just four bytes that still gets the format error: the format is
    // judged before anything after it is read. It is also unsigned, since all bits set give
    // 4294967295.
    const std::vector<Case> cases = {
        {"format 5", format5.bytes(), "the recording has format 5, this client reads up to 4"},
        {"format 0xFFFFFFFF", std::string("\xFF\xFF\xFF\xFF", 4),
         "the recording has format 4294967295, this client "
         "reads up to 4"},
        {"128-byte signature", shortSignature.bytes(), "the recording has a signature of 128 bytes"},
        {"name over 8191 bytes", longName.bytes(), "read failed because string is too big"},
        {"empty file", "", "the recording ends inside its header"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorOf([&] { RecordingFile file(c.bytes); }), c.error) << c.what;

    // Every cut inside the header of every format ends reading cleanly.
    for (uint32_t format = 0; format <= 4; ++format) {
        const std::string header = fullRecording(format).header();
        for (size_t length = 0; length < header.size(); ++length)
            ASSERT_EQ(errorOf([&] { RecordingFile file(header.substr(0, length)); }),
                      "the recording ends inside its header")
                << "format " << format << ", " << length << " bytes";
        // The full header alone is enough to construct the file; records are not required.
        EXPECT_NO_THROW(RecordingFile file(header));
    }
}

TEST(RecordingFileTest, RecordsCutShortOrTooLargeThrowAndLeaveThePosition)
{
    TestRecording r = fullRecording(4);
    r.records = {{1, std::string(65528, 'm')}, {2, "abcd"}};
    const std::string whole = r.bytes();
    // The second record takes 4 bytes of time, 2 of size and the 4 of "abcd".
    const uint32_t secondRecord = uint32_t(whole.size() - 10);

    // The largest payload a message can have reads; every cut of the record after it is refused.
    for (uint32_t length = secondRecord + 1; length < whole.size(); ++length) {
        RecordingFile file(whole.substr(0, length));
        EXPECT_EQ(file.readRecord().payload.size(), 65528u);
        ASSERT_EQ(errorOf([&] { file.readRecord(); }), "the recording ends inside a packet") << length;
        // The time and size may already have been read when the payload turns out short, so the
        // position has to return to the start of the record.
        EXPECT_EQ(file.tell(), secondRecord);
        EXPECT_FALSE(file.isComplete());
    }

    TestRecording oversized = fullRecording(4);
    oversized.records = {{1, std::string(65529, 'x')}};
    RecordingFile file(oversized.bytes());
    EXPECT_EQ(errorOf([&] { file.readRecord(); }), "the recording holds a packet that is too large");
    EXPECT_EQ(file.tell(), file.firstRecordOffset());
    // Unlike a cut record, which makes isComplete answer false, an oversized one makes it throw.
    EXPECT_EQ(errorOf([&] { file.isComplete(); }), "the recording holds a packet that is too large");

    // A size field that promises more than the file holds.
    TestRecording lying = fullRecording(4);
    // The third value replaces the size field: it claims 4 bytes where 3 follow.
    lying.records = {{1, "abc", uint16_t(4)}};
    RecordingFile lyingFile(lying.bytes());
    EXPECT_EQ(errorOf([&] { lyingFile.readRecord(); }), "the recording ends inside a packet");
    EXPECT_THROW(lyingFile.seek(lyingFile.size() + 1), stdext::exception);
}

TEST(RecordingFileTest, CompleteOnlyForTheNewestFormatWithWholeRecords)
{
    TestRecording noRecords = fullRecording(4);
    noRecords.records.clear();
    RecordingFile empty(noRecords.bytes());
    EXPECT_TRUE(empty.isComplete());
    // Nothing is missing from this file; its older format alone makes it incomplete.
    RecordingFile format3(fullRecording(3).bytes());
    EXPECT_FALSE(format3.isComplete());
    RecordingFile whole(fullRecording(4).bytes());
    // Moves past the first record, so that the check below shows isComplete puts the position back
    // where it was and not at the first record.
    whole.readRecord();
    const uint32_t at = whole.tell();
    EXPECT_TRUE(whole.isComplete());
    EXPECT_EQ(whole.tell(), at);
}

TEST(RecordingFileTest, NameRule)
{
    // The bare ending counts as a name, and the comparison is case-sensitive. The name with a zero
    // byte gets an explicit length of 10, or it would end after "a".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"game.velcam", true},     {".velcam", true},          {"", false},
        {"game.txt", false},       {"dir/game.velcam", false}, {"dir\\game.velcam", false},
        {"../game.velcam", false}, {"game.velcam.txt", false}, {std::string("a\0b.velcam", 10), false},
        {"game.VELCAM", false},
    };
    for (const auto& [name, valid] : cases) {
        EXPECT_EQ(RecordingFile::isValidName(name), valid) << name;
        // checkName has to throw for exactly the names that isValidName refuses.
        EXPECT_EQ(errorOf([&] { RecordingFile::checkName(name); }) == "no error", valid) << name;
    }
    EXPECT_EQ(errorOf([] { RecordingFile::checkName("a/b"); }),
              "the name 'a/b' is not a recording name: it must end with \".velcam\" and hold no \"/\", \"\\\" or "
              "zero byte");
}

TEST(RecordingWriterTest, WritesTheNewestFormatAndFillsTheBlanksInPlace)
{
    RecordingHeader identity;
    identity.format = 1; // ignored: the writer writes the newest format
    identity.version = 0x030E9F;
    identity.name = "Knight";
    identity.commit = "abc123";
    identity.datHash = "dat";
    identity.modHash = "mod";
    RecordingWriter writer(identity);

    {
        // Before anything is added, the signature is already there as 256 zero bytes, so the file
        // is complete from the start.
        RecordingFile fresh(writer.bytes());
        EXPECT_EQ(fresh.header().format, 4u);
        EXPECT_EQ(fresh.header().signedPackets, 0u);
        EXPECT_EQ(fresh.header().signature, std::string(256, '\0'));
        EXPECT_TRUE(fresh.isComplete());
    }

    writer.addRecord(5, "one");
    writer.addRecord(70000, "");
    // Both refused calls must leave the bytes as they were: the file read below holds two records
    // and the later signature.
    EXPECT_THROW(writer.addRecord(1, std::string(65529, 'x')), stdext::exception);
    EXPECT_THROW(writer.setSignature(1, std::string(128, 's'), 0, 0, 0), stdext::exception);
    // Called after the records are written, so these values must overwrite space reserved in the
    // header; a signature of another length would not fit it.
    writer.setSignature(2, std::string(256, 's'), 11, 12, 13);
    writer.setLength(70, 2);

    RecordingFile file(writer.bytes());
    const RecordingHeader& h = file.header();
    EXPECT_EQ(h.version, 0x030E9Fu);
    EXPECT_EQ(h.name, "Knight");
    EXPECT_EQ(h.commit, "abc123");
    EXPECT_EQ(h.datHash, "dat");
    EXPECT_EQ(h.sprHash, "");
    EXPECT_EQ(h.modHash, "mod");
    EXPECT_EQ(h.seconds, 70u);
    EXPECT_EQ(h.packets, 2u);
    EXPECT_EQ(h.signedPackets, 2u);
    EXPECT_EQ(h.signature, std::string(256, 's'));
    EXPECT_EQ(h.valueA, 11u);
    EXPECT_EQ(h.valueB, 12u);
    EXPECT_EQ(h.loginTime, 13u);
    EXPECT_EQ(file.readRecord().payload, "one");
    // An empty payload is a valid record and still carries its time.
    const RecordingRecord second = file.readRecord();
    EXPECT_EQ(second.time, 70000u);
    EXPECT_TRUE(second.payload.empty());
    EXPECT_TRUE(file.atEnd());
    EXPECT_TRUE(file.isComplete());
}
