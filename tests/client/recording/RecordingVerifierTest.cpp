/*
 * Checks RecordingVerifier::verify, which answers "valid", "invalid" or "unverified" for a
 * recording and a public modulus in hexadecimal. Each test signs a good recording with a fresh
 * key, changes a copy while keeping the old signature, and compares the verdict. "Unverified"
 * means there was no key or no signature to check with; a key that cannot be used gives "invalid".
 */
#include "client/recording/RecordingVerifier.h"
#include "client/recording/RecordingFile.h"

#include "support/RecordingFileWriter.h"

#include <gtest/gtest.h>

namespace {

/// Ten records signed by the server, then two it did not sign.
TestRecording signedRecording(const TestSigningKey& key, uint32_t format)
{
    TestRecording r;
    r.format = format;
    r.version = 0x030E9F;
    r.name = "Knight";
    r.datHash = "dat";
    r.sprHash = "spr";
    r.binHash = "bin";
    r.modHash = "mod";
    r.valueA = 101;
    r.valueB = 202;
    r.loginTime = 1700000000;
    // Record i has the time i * 1000 + 40 and 1 + 17 * i bytes, so times, lengths and contents all
    // differ; the tenth, i = 9, is at 9040.
    for (uint32_t i = 0; i < 12; ++i)
        r.records.push_back({i * 1000 + 40, std::string(1 + i * 17, char('a' + i))});
    r.signedPackets = 10;
    // Signed last, because the text is taken from the fields set above. Copies changed later keep
    // this signature, which is what makes them fail.
    r.signature = key.sign(r.signedText());
    return r;
}

// Every call also checks that verifying puts the file's position back, so playback can start from
// the same record afterwards.
std::string verdict(const TestRecording& r, const std::string& key, uint32_t* lastTime = nullptr)
{
    RecordingFile file(r.bytes());
    const uint32_t start = file.tell();
    std::string result = RecordingVerifier::verify(file, key, lastTime);
    EXPECT_EQ(file.tell(), start);
    return result;
}

} // namespace

TEST(RecordingVerifierTest, SignedRecordsVerifyAndAnyChangeToThemDoesNot)
{
    const TestSigningKey key;
    const std::string modulus = key.modulusHex();

    for (uint32_t format : {3u, 4u}) {
        SCOPED_TRACE(format);
        const TestRecording good = signedRecording(key, format);
        uint32_t lastTime = 0;
        EXPECT_EQ(verdict(good, modulus, &lastTime), "valid");
        // The time of the last signed record, not that of the last in the file, 11040.
        EXPECT_EQ(lastTime, 9040u);

        TestRecording changedPayload = good;
        changedPayload.records[4].payload[0] ^= 1;
        EXPECT_EQ(verdict(changedPayload, modulus), "invalid");

        // Record times are not part of the signed text, so shifting them all leaves the verdict
        // unchanged.
        TestRecording changedTimes = good;
        for (auto& record : changedTimes.records)
            record.time += 5;
        EXPECT_EQ(verdict(changedTimes, modulus), "valid");

        // Records after the signed ones are not covered.
        TestRecording changedTail = good;
        changedTail.records[11].payload = "anything";
        EXPECT_EQ(verdict(changedTail, modulus), "valid");

        TestRecording changedName = good;
        changedName.name = "Other";
        EXPECT_EQ(verdict(changedName, modulus), "invalid");

        TestRecording fewerRecords = good;
        // Leaves nine records while the header still claims ten signed ones.
        fewerRecords.records.erase(fewerRecords.records.begin() + 9, fewerRecords.records.end());
        EXPECT_EQ(verdict(fewerRecords, modulus), "invalid");

        TestRecording cutRecord = good;
        // Keeps exactly the ten signed records, the last claiming one byte more than the file has.
        // The failed read must become a verdict, not an exception.
        cutRecord.records.erase(cutRecord.records.begin() + 10, cutRecord.records.end());
        cutRecord.records[9].sizeField = uint16_t(cutRecord.records[9].payload.size() + 1);
        EXPECT_EQ(verdict(cutRecord, modulus), "invalid");
    }

    // The three numbers given with the signature are signed from format 4 on.
    TestRecording changedLoginTime = signedRecording(key, 4);
    changedLoginTime.loginTime += 1;
    EXPECT_EQ(verdict(changedLoginTime, modulus), "invalid");
    // Relabelled as format 4, the same data is checked with the three numbers included, which the
    // format 3 signature does not cover.
    TestRecording format3Text = signedRecording(key, 3);
    format3Text.format = 4;
    EXPECT_EQ(verdict(format3Text, modulus), "invalid");
}

TEST(RecordingVerifierTest, UnverifiedWithoutKeyOrSignatureInvalidUnderAnyOtherKey)
{
    const TestSigningKey key;
    const TestRecording good = signedRecording(key, 4);

    TestRecording unsignedFile = good;
    unsignedFile.signedPackets = 0;
    TestRecording noSignature = good;
    noSignature.signature.clear();
    TestRecording format2 = good;
    format2.format = 2;

    EXPECT_EQ(verdict(good, ""), "unverified");
    EXPECT_EQ(verdict(unsignedFile, key.modulusHex()), "unverified");
    EXPECT_EQ(verdict(noSignature, key.modulusHex()), "unverified");
    EXPECT_EQ(verdict(format2, key.modulusHex()), "unverified");

    const TestSigningKey other;
    std::string lower = key.modulusHex();
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Upper and lower case digits mean the same modulus. Each other entry is a different number,
    // not plain hexadecimal or of the wrong size: 256 digits make 1024 bits, and a digit in front
    // of the full modulus exceeds 2048.
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"lower-case digits", lower},
        {"another key", other.modulusHex()},
        {"not hexadecimal", "xyz"},
        {"a sign", "-" + key.modulusHex()},
        {"a blank", key.modulusHex() + " "},
        {"zero", "0"},
        {"over 2048 bits", "1" + key.modulusHex()},
        {"a 1024-bit key", key.modulusHex().substr(0, 256)},
    };
    for (const auto& [what, modulus] : keys)
        EXPECT_EQ(verdict(good, modulus), what == std::string("lower-case digits") ? "valid" : "invalid") << what;
}
