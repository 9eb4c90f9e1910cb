#include "framework/crypt/Crypt.h"

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

// The pack entries of these tests are encrypted by the openssl program under this key; the
// environment setting must be in place before Crypt reads the key for the first time.
constexpr const char* TestFileKey = "Test-file-key:0123456789abcdefgh";
constexpr const char* TestFileKeyHex = "546573742d66696c652d6b65793a303132333435363738396162636465666768";
constexpr const char* TestIvHex = "000102030405060708090a0b0c0d0e0f";
const bool fileKeySet = setenv("VELMORA_FILE_KEY", TestFileKey, 1) == 0;

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

/// AES-256-CBC by the openssl program; `pad` false asks it for whole blocks without padding.
std::string opensslEncrypt(const std::string& plain, bool pad)
{
    TempDir dir;
    std::ofstream(dir.path() / "plain", std::ios::binary) << plain;
    std::vector<std::string> args{"enc",     "-aes-256-cbc", "-K",    TestFileKeyHex, "-iv",
                                  TestIvHex, "-in",          "plain", "-out",         "cipher"};
    if (!pad)
        args.push_back("-nopad");
    ChildProcess openssl(VELMORA_OPENSSL_PROGRAM, args, dir.path());
    const auto status = openssl.waitForExit(std::chrono::seconds(30));
    if (status != 0)
        ADD_FAILURE() << "openssl enc failed: " << openssl.errors();
    return readFile(dir.path() / "cipher");
}

std::string bytesFromHex(std::string_view hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

/// The entry layout of the modules pack, Base64-encoded by OpenSSL rather than by the code under test.
std::string packEntry(const std::string& ciphertext, uint32_t lengthHint)
{
    std::string raw = bytesFromHex(TestIvHex);
    for (int i = 0; i < 4; ++i)
        raw += char(lengthHint >> (8 * i));
    raw += std::string(12, '\x5a');
    raw += ciphertext;
    std::string text(raw.size() / 3 * 4 + 8, '\0');
    const int size = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(raw.data()), int(raw.size()));
    text.resize(std::size_t(size));
    return text;
}

std::string randomBytes(std::size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(generator());
    return bytes;
}

TEST(CryptBase64Test, EncodesTheStandardVectors)
{
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"\xfb\xff\xbf", "+/+/"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(g_crypt.base64Encode(bytes), text) << text;
        EXPECT_EQ(g_crypt.base64Decode(text), bytes) << text;
    }
}

TEST(CryptBase64Test, DecodingStopsAtTheFirstCharacterOutsideTheAlphabet)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Zm9vYmE", "fooba"},                        // three final characters give two bytes
        {"Zm9vYg", "foob"},                          // two give one
        {"Zm9vY", "foo"},                            // a single one gives nothing
        {"Zm9v YmFy", "foo"},                        // a blank ends the input
        {"Zm9v\nYmFy", "foo"},                       // so does a line break
        {"Zm9v\r\nYmFy", "foo"}, {"Zm8=Zm9v", "fo"}, // nothing after a pad character is read
        {"Zm9vYmFy!", "foobar"}, {"!Zm9v", ""},      {"Zm\xffvYmFy", "f"}, {std::string("Zm9v\0YmFy", 9), "foo"},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(g_crypt.base64Decode(text), bytes) << text;
}

TEST(CryptBase64Test, RoundTripsAnyBytes)
{
    for (std::size_t size = 0; size < 70; ++size) {
        const std::string bytes = randomBytes(size, unsigned(size));
        const std::string text = g_crypt.base64Encode(bytes);
        EXPECT_EQ(text.size(), (size + 2) / 3 * 4);
        EXPECT_EQ(g_crypt.base64Decode(text), bytes) << size;
    }
}

struct DigestVector
{
    std::string input;
    const char* md5;
    const char* sha1;
    const char* sha256;
    const char* sha512;
    const char* xxh3;
    const char* crc32;
};

// Recorded with `openssl dgst -<alg> -r`, `xxhsum -H2` and Python's zlib.crc32.
std::vector<DigestVector> digestVectors()
{
    std::string binary(1000, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = char(i * 7 % 256);
    return {
        {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855",
         "cf83e1357eefb8bdf1542850d66d8007d620e4050b5715dc83f4a921d36ce9ce47d0d13c5d85f2b0ff8318d2877eec2f63b931bd47417"
         "a81a538327af927da3e",
         "99aa06d3014798d86001c324468d497f", "0"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
         "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd454d4423643ce"
         "80e2a9ac94fa54ca49f",
         "06b05ab6733a618578af5f94892f3950", "352441c2"},
        {"The quick brown fox jumps over the lazy dog", "9e107d9d372bb6826bd81d3542a419d6",
         "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12", "d7a8fbb307d7809469ca9abcb0082e4f8d5651e46d3cdb762d02d0bf37c9e592",
         "07e547d9586f6a73f73fbac0435ed76951218fb7d0c8d788a309d785436bbb642e93a252a954f23912547d1e8a3b5ed6e1bfd70978212"
         "33fa0538f3db854fee6",
         "ddd650205ca3e7fa24a1cc2e3a8a7651", "414fa339"},
        {binary, "de809ff794e91b68f9e91a2b7030bcb0", "38f3aa587f4aa04965a359f9151092759b3a4c2a",
         "89f4ff56a25dd1db06a4ce6033603775d705fb96f30f8693733fef602a1ca532",
         "5c3d2be85b82f8ace3dbd4cf34e814cf68201a9f3e5730253ee42fd46fbe6db2e68ab158e76a103df431f3ad279d8fa3ff6b148e21ced"
         "56feb321a6d28d101f1",
         "abee229cdadad76d10ad30264426c830", "114ad5ff"},
    };
}

std::string upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'f')
            c = char(c - 32);
    return text;
}

TEST(CryptDigestTest, MatchesTheReferenceToolsInBothCases)
{
    for (const DigestVector& v : digestVectors()) {
        const std::string name = v.input.substr(0, 10);
        EXPECT_EQ(g_crypt.md5Encode(v.input, false), v.md5) << name;
        EXPECT_EQ(g_crypt.sha1Encode(v.input, false), v.sha1) << name;
        EXPECT_EQ(g_crypt.sha256Encode(v.input, false), v.sha256) << name;
        EXPECT_EQ(g_crypt.sha512Encode(v.input, false), v.sha512) << name;
        EXPECT_EQ(g_crypt.xxh3Hash(v.input, false), v.xxh3) << name;
        EXPECT_EQ(g_crypt.crc32(v.input, false), v.crc32) << name;

        EXPECT_EQ(g_crypt.md5Encode(v.input, true), upper(v.md5)) << name;
        EXPECT_EQ(g_crypt.sha1Encode(v.input, true), upper(v.sha1)) << name;
        EXPECT_EQ(g_crypt.sha256Encode(v.input, true), upper(v.sha256)) << name;
        EXPECT_EQ(g_crypt.sha512Encode(v.input, true), upper(v.sha512)) << name;
        EXPECT_EQ(g_crypt.xxh3Hash(v.input, true), upper(v.xxh3)) << name;
        EXPECT_EQ(g_crypt.crc32(v.input, true), upper(v.crc32)) << name;

        EXPECT_EQ(g_crypt.sha256Digest(v.input), bytesFromHex(v.sha256)) << name;
    }
}

TEST(CryptDigestTest, Crc32HasNoLeadingZeros)
{
    EXPECT_EQ(g_crypt.crc32("v60"), "f86c29");
    EXPECT_EQ(g_crypt.crc32("v60", true), "F86C29");
}

TEST(CryptDecryptTest, ReadsEntriesEncryptedByOpenssl)
{
    ASSERT_TRUE(fileKeySet);
    for (std::size_t size : {0u, 1u, 15u, 16u, 17u, 100u, 4096u}) {
        const std::string plain = randomBytes(size, unsigned(size) + 1000);
        const std::string entry = packEntry(opensslEncrypt(plain, true), uint32_t(size));
        EXPECT_EQ(g_crypt.decrypt(entry, false), plain) << size;
        EXPECT_EQ(g_crypt.decrypt(entry, true), plain) << size;
    }
}

TEST(CryptDecryptTest, IgnoresAHostileLengthHint)
{
    const std::string plain = "module text";
    EXPECT_EQ(g_crypt.decrypt(packEntry(opensslEncrypt(plain, true), 0xFFFFFFFFu)), plain);
    EXPECT_EQ(g_crypt.decrypt(packEntry(opensslEncrypt(plain, true), 0)), plain);
}

TEST(CryptDecryptTest, KeepsBlocksWhoseLastByteIsNoPlausiblePadLength)
{
    // Encrypted without padding: the last plaintext byte is read as a pad length only when it is
    // in 1..size as a signed byte.
    std::string block(16, 'x');
    for (const char last : {'\x00', '\x80', '\xff', '\x11', '\x7f'}) {
        block.back() = last;
        EXPECT_EQ(g_crypt.decrypt(packEntry(opensslEncrypt(block, false), 16)), block) << int(uint8_t(last));
    }
    block.back() = '\x10';
    EXPECT_EQ(g_crypt.decrypt(packEntry(opensslEncrypt(block, false), 0)), "");
    block.back() = '\x03';
    EXPECT_EQ(g_crypt.decrypt(packEntry(opensslEncrypt(block, false), 13)), std::string(13, 'x'));
}

TEST(CryptDecryptTest, RefusesMalformedEntries)
{
    EXPECT_EQ(g_crypt.decrypt(""), "");
    EXPECT_EQ(g_crypt.decrypt("not base64 at all"), "");
    // 31 decoded bytes: shorter than the header.
    EXPECT_EQ(g_crypt.decrypt(g_crypt.base64Encode(std::string(31, '\1'))), "");
    // Exactly the header: an empty plaintext.
    EXPECT_EQ(g_crypt.decrypt(packEntry("", 0)), "");
    // A ciphertext that is no whole number of blocks.
    const std::string cipher = opensslEncrypt("sixteen bytes!!!", false);
    EXPECT_EQ(g_crypt.decrypt(packEntry(cipher + "\x01", 17)), "");
    EXPECT_EQ(g_crypt.decrypt(packEntry(cipher.substr(0, 15), 15)), "");
    EXPECT_EQ(g_crypt.decrypt(packEntry(cipher, 16)), "sixteen bytes!!!");
}

TEST(CryptDecryptTest, LibraryPaddingIsNotRemovedTwice)
{
    // With the library's padding check on, its removal is the only one: a plaintext that ends in a
    // small byte must not lose that byte as well.
    const std::string plain = std::string("abc\x01\x02", 5);
    const std::string entry = packEntry(opensslEncrypt(plain, true), 5);
    EXPECT_EQ(g_crypt.decrypt(entry, true), plain);
    // A damaged pad fails the library's check instead of returning garbage: flipping a byte of the
    // first block flips the same byte of the second plaintext block, here its last pad byte.
    const std::string longer(17, 'y');
    std::string damaged = opensslEncrypt(longer, true);
    ASSERT_EQ(damaged.size(), 32u);
    EXPECT_EQ(g_crypt.decrypt(packEntry(damaged, 17), true), longer);
    damaged[15] = char(damaged[15] ^ 0x55);
    EXPECT_EQ(g_crypt.decrypt(packEntry(damaged, 17), true), "");
}

} // namespace
