// Writes the starting inputs of every fuzz target into <folder>/<target>/, from the tests' own fixture
// writers where a format has one: velmora_fuzz_seeds <folder>. The fuzz script grows them into a corpus.

#include "framework/crypt/CryptSettings.h"
#include "framework/util/checksum.h"

#include "support/DatWriter.h"
#include "support/MessageFrames.h"
#include "support/NodeTreeWriter.h"
#include "support/PackWriter.h"
#include "support/PngWriter.h"
#include "support/QvbWriter.h"
#include "support/QvcmWriter.h"
#include "support/QvmmWriter.h"
#include "support/RecordingFileWriter.h"
#include "support/SprWriter.h"
#include "support/TarGzWriter.h"
#include "support/TempDir.h"
#include "support/TestMap.h"
#include "support/TestWorld.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>
#include <zlib.h>

namespace fs = std::filesystem;

namespace {

using Seeds = std::map<std::string, std::vector<std::string>>;

// Takes its size from the list and not from a terminator, so zero bytes are kept: bytes({0, 12,
// 0}) is three characters long. A string literal added with + is taken as a C string and ends at
// its first zero, so a zero byte inside a seed has to come from here or from std::string(count,
// '\0').
std::string bytes(std::initializer_list<uint8_t> list)
{
    return std::string(list.begin(), list.end());
}

// Appends the low byte first: 0x1234 goes out as 34 12. The order is fixed by the shifts and does
// not depend on the machine that writes the seeds.
void putU16(std::string& out, uint16_t value)
{
    out += char(value & 0xFF);
    out += char(value >> 8);
}

// Goes through putU16 twice, low half first, so 0x12345678 goes out as 78 56 34 12.
void putU32(std::string& out, uint32_t value)
{
    putU16(out, uint16_t(value));
    putU16(out, uint16_t(value >> 16));
}

// XTEA written out here as the frame's sender does it, apart from the reader's code.
void xteaEncipher(std::string& body, const std::array<uint32_t, 4>& key)
{
    // Works in place on whole blocks of 8 bytes; a shorter tail would be left as it is, so frame()
    // pads the body first. An empty body is left alone.
    for (size_t block = 0; block + 8 <= body.size(); block += 8) {
        uint32_t v[2];
        std::memcpy(v, body.data() + block, 8);
        uint32_t sum = 0;
        // The order inside a cycle is part of the cipher: the first word is mixed with the old
        // sum, then the sum moves on, then the second word uses the new sum and the first word as
        // just changed. The 32-bit additions are meant to wrap. Swapping any of these steps gives
        // bytes that the matching decipher cannot turn back.
        for (int cycle = 0; cycle < 32; ++cycle) {
            v[0] += (((v[1] << 4) ^ (v[1] >> 5)) + v[1]) ^ (sum + key[sum & 3]);
            sum += 0x9E3779B9;
            v[1] += (((v[0] << 4) ^ (v[0] >> 5)) + v[0]) ^ (sum + key[(sum >> 11) & 3]);
        }
        std::memcpy(body.data() + block, v, 8);
    }
}

/// One frame of the game protocol around `payload`, with the switches of the message-frame target.
std::string frame(const std::string& payload, bool checksum, bool xtea)
{
    // The layers go on from the inside out: payload, then length and padding and encryption if
    // `xtea`, then the checksum if wanted, then the outer length. Both lengths are cast to 16
    // bits, so a body must stay below 64 KiB for its header to tell the truth.
    std::string body = payload;
    if (xtea) {
        std::string inner;
        // This inner length counts the payload alone, so that a reader can tell it from the
        // padding after decryption.
        putU16(inner, uint16_t(payload.size()));
        inner += payload;
        // Pads to a multiple of 8. A 12-byte payload makes 14 bytes with its length and gets 2
        // zeros; an empty one makes 2 and gets 6. The outer % 8 keeps an already even body from
        // growing by a whole extra block.
        inner.append((8 - inner.size() % 8) % 8, '\0');
        xteaEncipher(inner, {0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210});
        body = inner;
    }
    std::string out;
    // The outer length counts the checksum but not itself. The 12-byte payload, encrypted to 16
    // bytes, is announced as 20 with a checksum and as 16 without. The checksum is taken over the
    // body as sent, after encryption, so the two steps cannot change places.
    putU16(out, uint16_t(body.size() + (checksum ? 4 : 0)));
    if (checksum)
        putU32(out, stdext::adler32(reinterpret_cast<const uint8_t*>(body.data()), body.size()));
    return out + body;
}

// Reads in binary and through stream buffer iterators, so neither line ends nor white space are
// altered. A file that cannot be opened gives an empty string and no error.
std::string readWhole(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Unpacks a gzip string in memory, so that an archive can also be seeded as the bare tar inside
// it. Input that is damaged or cut short gives whatever was decoded up to that point; the caller
// gets no sign of the difference.
std::string gunzip(const std::string& compressed)
{
    // The zeroed struct matters: zlib reads the null allocator fields as a request for its default
    // ones.
    z_stream stream{};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer instead of its own
    // zlib wrapper.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return {};
    std::string out;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = uInt(compressed.size());
    char buffer[16384];
    int result = Z_OK;
    // Z_OK means there may be more to come. The end of the stream, an error, or a call that can
    // make no progress each give another code and end the loop, so input without a proper end
    // cannot spin here.
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer);
        stream.avail_out = sizeof(buffer);
        result = inflate(&stream, Z_NO_FLUSH);
        // avail_out is what zlib left unused, so the difference is what this round produced: with
        // 10000 of the 16384 bytes left, 6384 are appended. This runs before the result is tested,
        // because the last round also brings data.
        out.append(buffer, sizeof(buffer) - stream.avail_out);
    }
    inflateEnd(&stream);
    return out;
}

// Fills three targets that read QvML text. The seven texts serve twice: as they are for the
// document target, and behind a prefix of steps for the config file target, which thereby starts
// from the same range of documents.
void addQvml(Seeds& seeds)
{
    const std::vector<std::string> texts = {
        "a: 1\nlist:\n  - x\n  - y\nnode\n  child: ~\n  - item\n",
        "window:\n  size: 800 600\n  position: 10 20\n  maximized: true\n  color: #ff00ffcc\n",
        "text: |\n  line one\n  line two\nkeep: |+\n  a\n\nstrip: |-\n  b\n",
        "q: \"a\\nb\\t\\\"c\\\\\"\ninline: [1, 2, three]\nvar: $var-accent\n// comment\n",
        "Module\n  name: corelib\n  dependencies: [a, b]\n  @onLoad: |\n    init()\n",
        "dup: 1\ndup: 2\nplain\nplain\n- one\n- two\nrect: 1 2 3 4\n",
        "crlf: 1\r\nsep: 2\x01"
        "next: 3\n",
    };
    for (const std::string& text : texts) {
        seeds["qvml_document"].push_back(text);
        // The literal after \x07 is split on purpose: a hex escape takes in as many hex digits as
        // follow, so \x07a written in one piece would be the single character 0x7A.
        seeds["config_file"].push_back(bytes({2}) + "\x05value" +
                                       "\x07"
                                       "a\x01 b c" +
                                       bytes({1}) + "\x04item" + text);
    }
    seeds["config_file"].push_back(bytes({3, 3}) + "one" + "\x01\x01" +
                                   "\x03"
                                   "\r\n " +
                                   bytes({0}) + "volume: 3\n");

    // Besides plain entries, these cover a nested folder, paths with `..` in the name or in the
    // value, an absolute name, a backslash, a quoted value, a lone dot and a text with a broken
    // indent. The assignment replaces the target's list, so nothing pushed to it earlier would
    // survive.
    seeds["backup_manifest"] = {
        "config.qvml: backup/config.qvml\nkeys.qvml: backup/keys.qvml\n",
        "deep.qvml: backup/sub/deep.qvml\n",
        "../escape.qvml: backup/config.qvml\nx: backup/../../y\n/abs: backup/keys.qvml\n",
        "a\\b: backup/config.qvml\nc: \"backup/keys.qvml\"\n.: backup/config.qvml\nd: backup/restore.qvml\n",
        "broken:\n   bad indent\n",
    };
}

void addNetwork(Seeds& seeds)
{
    // One byte, then the length 5 as a u16 with its low byte first, the five letters, and four
    // more bytes: 12 in total, a size that needs padding once frame() encrypts it.
    const std::string payload = bytes({0x0A, 0x05, 0x00, 'h', 'e', 'l', 'l', 'o', 0x01, 0x02, 0x03, 0x04});
    // Counts through the four mixes of two switches: bit 0 asks for the checksum, bit 1 for XTEA,
    // so 3 means both. The same byte leads the stream, which is how the target learns how the
    // frames after it were built.
    for (uint8_t switches = 0; switches < 4; ++switches) {
        const bool checksum = (switches & 1) != 0;
        const bool xtea = (switches & 2) != 0;
        std::string stream = std::string(1, char(switches));
        stream += frame(payload, checksum, xtea);
        // An empty payload still makes a frame: length 0 when plain, 4 with the checksum alone, 8
        // with XTEA alone and 12 with both.
        stream += frame("", checksum, xtea);
        // 300 bytes push the frame length past 255 (300 is 0x012C), so the high byte of the length
        // counts too.
        stream += frame(std::string(300, '\x11'), checksum, xtea);
        seeds["message_frame"].push_back(stream);
    }

    // Calls of the input-message target: setBuffer, reads of each width, skips, checksum, string.
    std::string calls = bytes({0, 12, 0}) + "\x02\x00hi\x01\x02\x03\x04\x05\x06\x07\x08";
    calls += bytes({7, 9, 10, 11, 12, 17, 3, 2, 2, 0xFF, 0xFF, 0xFF, 0x7F, 8, 5, 4, 8, 1, 4, 0});
    calls += "\x01\x02\x03\x04";
    calls += bytes({6, 13, 14, 15, 16, 18, 19});
    seeds["input_message"].push_back(calls);
    // Call 0 again, here with two zero bytes after it, then call 2 with FF FF FF 7F, which is
    // 2147483647 when read low byte first: a huge number right after an empty start.
    seeds["input_message"].push_back(bytes({0, 0, 0, 2, 0xFF, 0xFF, 0xFF, 0x7F, 9}));
}

// Seeds for packs, node trees, text conversions and archives. `scratch` must be a writable folder,
// since the archives are made as real files there and read back; the other seeds are built in
// memory.
void addResources(Seeds& seeds, const fs::path& scratch)
{
    PackWriter data(0x0307);
    data.folder("things").file("a.txt", "from the pack").file("empty.txt", "").folder("sounds").file("b.ogg", "OggS");
    seeds["pack"].push_back(bytes({0}) + data.plain());
    // A pack with unusual entries: a folder with an empty name, a file called `..`, a name with
    // slashes in it, and three raw bytes after the last entry.
    PackWriter odd(0x0001);
    odd.record(7, "other").folder("").file("..", "x").file("name/with/slash", "y").raw(bytes({0, 200, 'a'}));
    seeds["pack"].push_back(bytes({0}) + odd.plain());
    // This pack is written with the file key, and its seed starts with 1 where the two packs
    // without a key start with 0. The byte and the choice of writer have to change together.
    PackWriter modules(0x0102, crypt_settings::fileKey());
    modules.folder("corelib")
        .file("corelib.qvmod", "Module\n  name: corelib\n")
        .file("init.lua", "print('hello')", 0xDEADBEEF)
        .folder("client_styles")
        .file("buttons.qvmod", std::string(40, 'b'));
    seeds["pack"].push_back(bytes({1}) + modules.plain());

    NodeTreeWriter tree;
    tree.start().u8(0x01).u32(0xFDFEFF00).text("root");
    // Each round opens two nodes and closes two, leaving the root as the open one, so the three
    // items become siblings with one child each. The end() after the loop closes the root; starts
    // and ends must balance for the tree to be well formed.
    for (uint16_t i = 0; i < 3; ++i)
        tree.start().u16(i).text("item").start().u8(0xFF).end().end();
    tree.end();
    // The same tree four times, led by a steering byte from 0 to 3 and eight zero bytes. The count
    // constructor is needed for both, as a literal would end at the first zero.
    for (uint8_t steer : {0, 1, 2, 3})
        seeds["node_tree"].push_back(std::string(1, char(steer)) + std::string(8, '\0') + tree.bytes());

    // One list for conversions to different types, so a text that suits one is bad input for
    // another. It holds the lowest 32-bit and the highest 64-bit signed integer, a URL without its
    // colon, valid UTF-8 of two and four bytes, and two invalid sequences: ED A0 80 encodes a
    // surrogate, and C0 AF is an overlong form of a slash.
    seeds["text_casts"] = {
        "12",
        "-2147483648",
        "9223372036854775807",
        "true",
        "0.5e3",
        "10 20",
        "1 2 3 4",
        "#ff00ffcc",
        "red",
        "http://example.com:8080/path?q=1",
        "wss://host/",
        "ftp//bad",
        "caf\xC3\xA9 \xF0\x9F\x98\x80",
        "\xED\xA0\x80",
        "\xC0\xAF",
        "../a/./b",
        "/modules/x.lua",
    };

    const fs::path archive = scratch / "seed.tar.gz";
    {
        // The inner block destroys the writer before the file is read back below, so anything it
        // still writes at the end of its life is on disk by then.
        TarGzWriter writer(archive.string());
        writer.directory("data").file("data/a.txt", "hello").file("b.txt", "world").symlink("link", "data/a.txt");
        writer.hardlink("hard", "b.txt");
    }
    seeds["archive"].push_back(readWhole(archive));
    // The same archive without its compression. Changing a byte of a gzip stream mostly yields a
    // stream that no longer unpacks, while a change to the bare tar reaches the entry headers.
    seeds["archive"].push_back(gunzip(readWhole(archive)));
    {
        // Writes over the first archive, which is already held in memory. The entries point
        // outside the target folder by name, by absolute path and by link. `out` has to come
        // before `out/z`, so that the file's path leads through a link that already exists.
        TarGzWriter writer(archive.string());
        writer.file("../escape", "x").file("/abs", "y").symlink("out", "/tmp").file("out/z", "z");
        writer.hardlink("h", "../outside");
    }
    seeds["archive"].push_back(gunzip(readWhole(archive)));
}

/// The game's data files: the thing-type file as the reader sees it once descrambled, the item file
/// and the sprite file.
void addWorld(Seeds& seeds)
{
    DatWriter items(0x11);
    items.item().value(0, 150).flag(5).light(3, 215).market(1, 2, 3, "sword", 0, 8).group({});
    // Sets size, pattern and animation together. Where no sprite list is given, as here, the
    // numbering is left to DatWriter.
    items.item().displacement(8, 8).value(26, 16).group(
        {.width = 2, .height = 2, .patternX = 2, .phases = 3, .loopCount = 2, .startPhase = -1});
    items.effect().group({.phases = 4, .animationMode = 1, .loopCount = -1});
    items.missile().group({.patternX = 3, .patternY = 3});
    DatWriter creatures(0x22);
    // A reference to the creature inside the writer: both groups are added to the same thing, one
    // of type 0 and one of type 1, before the next creature is begun.
    DatThing& creature = creatures.creature();
    creature.group({.type = 0, .layers = 2, .patternX = 4});
    creature.group({.type = 1, .layers = 2, .patternX = 4, .phases = 2, .durations = {{100, 200}, {0, 0}}});
    // A creature that declares no groups at all, so a reader cannot count on a first one.
    creatures.creature().groupCount(0);
    seeds["dat_file"] = {items.plain(), creatures.plain()};

    // The pictures of thing types: an item of layers and patterns, a masked outfit with addon rows, a
    // phase too large for one picture, groups without size and sprites past the file.
    DatWriter pictures(0x33);
    pictures.item().group({.width = 2, .height = 3, .layers = 2, .patternX = 2, .phases = 2});
    pictures.item().group({.width = 0, .sprites = {}});
    pictures.item().group({.sprites = {77}});
    // The sprite count is the product of the dimensions: 2 layers by 4 by 3 patterns, each one
    // sprite in size, make 24. The next creature has 4 by 4 sprites, 2 layers and 4 by 4 patterns,
    // which makes 512. Changing a dimension without its list makes the two disagree.
    pictures.creature().group({.layers = 2, .patternX = 4, .patternY = 3, .sprites = std::vector<uint32_t>(24, 2)});
    pictures.creature().group(
        {.width = 4, .height = 4, .layers = 2, .patternX = 4, .patternY = 4, .sprites = std::vector<uint32_t>(512, 1)});
    pictures.effect().group({.width = 40, .sprites = std::vector<uint32_t>(40, 4)});
    // `creatures` serves this target as well as dat_file, so a change to it alters the seeds of
    // both.
    seeds["thing_textures"] = {pictures.plain(), creatures.plain()};

    QvbWriter qvb;
    qvb.item(QvbItem(1).serverId(100).clientId(2000).name("gold coin"));
    qvb.item(QvbItem(2).serverId(105).clientId(0xFDFE).name("\xFF\xFE").writable());
    qvb.item(QvbItem().attribute(16, "abcd").attribute(40, "xyz").end(0, "rest"));
    // The second file names its items with server ids 300 and then 200, so ids come in falling
    // order and leave gaps.
    seeds["qvb_file"] = {
        qvb.bytes(),
        QvbWriter().version(1, 2, 2).item(QvbItem().serverId(300)).item(QvbItem().serverId(200)).bytes(),
    };

    // A picture of 32 by 32 pixels with four bytes each, zero at first. Every third pixel, from 0
    // to 1023, gets its first byte set to 200 and its fourth to 255, so single set pixels
    // alternate with pairs of blank ones and the writer has many short runs to encode.
    std::vector<uint8_t> picture(32 * 32 * 4, 0);
    for (int i = 0; i < 1024; i += 3) {
        picture[i * 4] = 200;
        picture[i * 4 + 3] = 255;
    }
    SprWriter spr;
    // After a normal and an empty picture come run data of no length and a run given 1100, more
    // than the 1024 pixels of a 32 by 32 picture. The next line adds an offset close to 2 GiB, far
    // beyond the end of this small file.
    spr.picture(picture).empty().runs("").runs(SprWriter::run(0, 1100, {1, 2, 3}));
    spr.runs(SprWriter::run(5, 2, {9, 9, 9}), uint16_t(3)).offset(0x7FFF0000);
    seeds["spr_file"] = {spr.bytes()};
}

/// The world's messages: map areas, things, effects, texts, missiles and creature changes.
void addWorldMessages(std::vector<std::string>& out, const TestWorld& world)
{
    TestMap map;
    map.fillFloor(world.position, 100);
    map.addItem({101, 100, 7}, 101, 25);
    map.addCreature({103, 102, 7}, CreatureRecord{.id = 0x40000001, .type = 1, .name = "rat"});
    map.addCreature(
        {104, 102, 7},
        CreatureRecord{.id = 0x40000002, .type = 2, .name = "guard", .outfit = {.lookType = 0, .itemLookType = 101}});
    const WirePosition centre = world.position;
    out.push_back(ServerMessage().mapDescription(centre, map).bytes());
    // The slices walk a small ring: each is given the square that the step leaves. Direction 1
    // from (100, 99) leads to (101, 99), 2 from there to (101, 100), and 3 back west. A changed
    // direction or square would break the chain.
    out.push_back(ServerMessage()
                      .mapSlice(0, centre, map)
                      .mapSlice(1, {100, 99, 7}, map)
                      .mapSlice(2, {101, 99, 7}, map)
                      .mapSlice(3, {101, 100, 7}, map)
                      .tileUpdate({101, 100, 7}, map)
                      .bytes());
    // The first three records depend on their order: 0x6A puts item 102 at place 1 of the square,
    // 0x6B turns that place into item 101, and 0x6C refers to the same place again. The two moves
    // name their creature in both ways, by id and by square and place.
    out.push_back(ServerMessage()
                      .opcode(0x6A)
                      .position({101, 100, 7})
                      .u8(1)
                      .mapItem(102)
                      .opcode(0x6B)
                      .thingReference({101, 100, 7}, 1)
                      .mapItem(101, 3)
                      .opcode(0x6C)
                      .thingReference({101, 100, 7}, 1)
                      .creatureMove(0x40000001, {104, 103, 7})
                      .creatureMove({104, 102, 7}, 1, {90, 95, 7})
                      .opcode(0x82)
                      .u8(200)
                      .u8(215)
                      .bytes());
    out.push_back(ServerMessage()
                      .magicEffect({101, 100, 7}, 1, 0, 2000)
                      .opcode(0x84)
                      .position({101, 100, 7})
                      .u8(5)
                      .string("120")
                      .u8(0)
                      .u16(101)
                      .opcode(0x85)
                      .position({100, 100, 7})
                      .position({104, 104, 7})
                      .u16(1)
                      .u8(1)
                      .opcode(0x55)
                      .position({101, 100, 7})
                      .u32(3)
                      .u8(2)
                      .opcode(0x6A)
                      .position({102, 100, 7})
                      .u8(255)
                      .u16(0x60)
                      .u8(30)
                      .string("font")
                      .string("sign")
                      .bytes());
    // All these records name the rat's id, 0x40000001, so they speak of one creature. The last two
    // differ in how it is written: first as a creature record marked as known, then as the short
    // form with 0x63 and the id.
    out.push_back(ServerMessage()
                      .opcode(0x8C)
                      .u32(0x40000001)
                      .u8(0)
                      .u8(50)
                      .opcode(0x8E)
                      .u32(0x40000001)
                      .outfit({.lookType = 0, .effectKind = 1})
                      .opcode(0x93)
                      .u32(0x40000001)
                      .u8(1)
                      .u8(30)
                      .opcode(0xD5)
                      .u32(0x40000001)
                      .u8(3)
                      .string("hi")
                      .opcode(0xE1)
                      .u32(0x40000001)
                      .u8(3)
                      .string("Sir")
                      .string("bold")
                      .string("glow")
                      .opcode(0x6A)
                      .position({103, 103, 7})
                      .u8(255)
                      .creature({.known = true, .id = 0x40000001, .healthPercent = 10})
                      .opcode(0x6A)
                      .position({103, 103, 7})
                      .u8(255)
                      .u16(0x63)
                      .u32(0x40000001)
                      .u8(1)
                      .u8(0)
                      .bytes());
    // 0xBF carries six FF bytes, the same body that addMessageRuns sends after a move down a
    // floor, and 0xBE follows with no body.
    out.push_back(ServerMessage().opcode(0xBF).raw(std::string(6, '\xFF')).opcode(0xBE).bytes());
}

/// Messages that only mean something after others, with the clock moving between them. The target
/// starts each run logged in at (100, 100, 7) with container 0 open and eight items on (102, 102, 7).
void addMessageRuns(std::vector<std::string>& out, const TestWorld& world)
{
    using messageframes::frame;
    // `frame` here means the one from messageframes: the using declaration hides this file's own
    // function of that name for the rest of the body. Its optional second argument is given for
    // the later messages of a run.
    const uint32_t player = world.playerId, rat = 0x40000001;
    TestMap map;
    map.fillFloor(world.position, 100);
    // The player walks east twice; each step brings a column into view.
    out.push_back(
        frame(ServerMessage().creatureMove(player, {101, 100, 7}).mapSlice(1, {100, 100, 7}, map).bytes()) +
        frame(ServerMessage().creatureMove(player, {102, 100, 7}).mapSlice(1, {101, 100, 7}, map).bytes(), 8) +
        frame(ServerMessage().ping().bytes(), 40));
    // The nearly full square fills up: two more items, then the rat steps onto it, then a tile update.
    ServerMessage fill;
    // With the eight items already there, these two make ten, so the rat's step comes when the
    // square holds ten items. Sending the step first would test a different limit.
    fill.opcode(0x6A).position({102, 102, 7}).u8(255).mapItem(103);
    fill.opcode(0x6A).position({102, 102, 7}).u8(255).mapItem(101, 7);
    out.push_back(frame(fill.bytes()) + frame(ServerMessage().creatureMove(rat, {102, 102, 7}).bytes(), 4) +
                  frame(ServerMessage().tileUpdate({102, 102, 7}, map).bytes(), 4));
    // The open bag changes: an item in, one changed, one out, then it closes and a new one opens.
    const auto item = [](ServerMessage& m, uint16_t id, uint32_t count) {
        // The item layout inside container messages, 15 bytes in all: id, count and nine bytes of
        // zero fields. It takes the message by reference and appends, so it has to be called
        // exactly where the item belongs between the other fields.
        m.u16(id).u32(count).u8(0).u8(0).u16(0).u8(0).u32(0);
    };
    ServerMessage add, update, remove, reopen;
    add.opcode(0x70).u8(0).u16(0);
    item(add, 101, 5);
    update.opcode(0x71).u8(0).u16(1);
    item(update, 103, 1);
    // The same 15-byte item as the lambda writes, spelled out in the chain: item 101 with a count
    // of 5, after container 0 and the place number 2.
    remove.opcode(0x72).u8(0).u16(2).u16(101).u32(5).u8(0).u8(0).u16(0).u8(0).u32(0);
    reopen.opcode(0x6F).u8(0).opcode(0x6E).u8(1);
    item(reopen, 104, 1);
    reopen.string("box").position({99, 100, 7}).u8(2).u8(0).u8(0).u8(0).u8(0).u8(1).u8(1).u16(4).u16(2).u8(1);
    item(reopen, 102, 2);
    out.push_back(frame(add.bytes()) + frame(update.bytes(), 1) + frame(remove.bytes(), 1) + frame(reopen.bytes(), 1));
    // An effect and a missile run their course, the rat is hit and leaves, the player dies.
    ServerMessage shots;
    // The missile ends on (103, 102, 7), the square that the hit text and the 0x6C record of the
    // next messages also name.
    shots.magicEffect({101, 100, 7}, 1, 0, 300).opcode(0x85).position({100, 100, 7}).position({103, 102, 7});
    shots.u16(1).u8(1);
    out.push_back(frame(shots.bytes()) +
                  frame(ServerMessage().textMessage(23, {103, 102, 7}, 10, 1, 20, 2, "hit").bytes(), 12) +
                  frame(ServerMessage().opcode(0x6C).thingReference({103, 102, 7}, 1).bytes(), 12) +
                  frame(ServerMessage().death(1, 2).bytes(), 200));
    // Records that the scripts see first: a module's own opcode, claimed and not, and a text message.
    out.push_back(frame(ServerMessage().opcode(0x32).u8(1).opcode(0x32).u8(2).u8(7).bytes()) +
                  frame(ServerMessage().textMessage(20, "plain").bytes()) +
                  frame(ServerMessage().opcode(0xB4).u8(21).u16(0).bytes()));
    // The scripts log out on this login error, in the middle of the message; the rest goes nowhere.
    out.push_back(frame(ServerMessage().loginError("leave").creatureMove(player, {101, 100, 7}).ping().bytes()) +
                  frame(ServerMessage().ping().bytes(), 4));
    // A second full description elsewhere, then a step down a floor.
    TestMap elsewhere;
    elsewhere.fillFloor({300, 300, 7}, 100);
    CreatureRecord knight;
    // The creature on the new map must carry the player's own id: the move below refers to that
    // id, and finds its creature on this map only because of it.
    knight.id = player;
    knight.name = "Knight";
    elsewhere.addCreature({300, 300, 7}, knight);
    ServerMessage down;
    down.creatureMove(player, {300, 300, 8}).opcode(0xBF).raw(std::string(6, '\xFF'));
    out.push_back(frame(ServerMessage().mapDescription({300, 300, 7}, elsewhere).bytes()) + frame(down.bytes(), 4));
}

/// Runs of server messages as the game-message target reads them, written by the test game server's own
/// message builder: each message alone, and messages that build on one another over time.
void addGame(Seeds& seeds)
{
    const TestWorld world;
    // These are bare messages, without frames, so that addWorldMessages can add to the same list
    // before the loop below wraps each one.
    std::vector<std::string> messages = {
        world.loginSequence("Knight").bytes(),
        ServerMessage().pendingGame().loginMessage("wait").loginAdvice("hint").loginError("refused").bytes(),
        ServerMessage().login(0x10000002, 75, true).enterGame().enterGame().bytes(),
        ServerMessage().ping().pingBack().death(3, 4).bytes(),
        ServerMessage().challenge(0x5E1F2A3B, 0x9C).bytes(),
        ServerMessage().textMessage(23, world.position, 10, 1, 20, 2, "hit").bytes(),
        // Spectating: started, the count, a creature's flag, the own flag, refused, stopped.
        ServerMessage()
            .opcode(0xFD)
            .u8(0)
            .u32(0x10000077)
            .string("bob")
            .u16(3)
            .opcode(0xFD)
            .u8(3)
            .u16(5)
            .opcode(0xFD)
            .u8(4)
            .u32(world.playerId)
            .u8(1)
            .opcode(0xFD)
            .u8(5)
            .u8(0)
            .opcode(0xFD)
            .u8(1)
            .string("refused")
            .opcode(0xFD)
            .u8(2)
            .u32(0)
            .string("bob")
            .bytes(),
        // NPC trade with one good, then the outfit window with an entry in each list.
        ServerMessage()
            .opcode(0x7A)
            .string("sam")
            .outfit({})
            .u16(1)
            .string("hi")
            .u16(1)
            .u16(100)
            .u8(2)
            .string("ground")
            .u32(1)
            .u32(2)
            .u32(3)
            .u16(4)
            .opcode(0xC8)
            .outfit({})
            .u8(1)
            .u16(1)
            .string("a")
            .u8(3)
            .u8(1)
            .u16(2)
            .string("b")
            .u8(1)
            .u16(3)
            .string("c")
            .u8(1)
            .u8(1)
            .u8(4)
            .string("d")
            .u8(1)
            .u8(5)
            .string("e")
            .u8(1)
            .u16(6)
            .string("f")
            .bytes(),
    };
    addWorldMessages(messages, world);
    // The reference stays valid while more is added, since a std::map does not move its values.
    std::vector<std::string>& out = seeds["parse_message"];
    for (const std::string& message : messages)
        out.push_back(messageframes::frame(message));
    // Adds straight to the output and not to `messages`, because its runs are framed already;
    // passing them through the loop would frame them twice.
    addMessageRuns(out, world);
}

/// Recordings of every format, one signed with a made key, one with a record cut short.
void addRecordings(Seeds& seeds)
{
    std::vector<std::string>& out = seeds["recording_file"];
    const TestWorld world;
    for (uint32_t format = 0; format <= 4; ++format) {
        TestRecording recording;
        recording.format = format;
        // Three numbers packed into one, with the shifts done before the ors: 3, 14 and 159 give
        // 0x030E9F.
        recording.version = 3 << 16 | 14 << 8 | 159;
        recording.name = "Knight";
        recording.datHash = "dat";
        recording.records = {{0, world.loginSequence("Knight").bytes()}, {40, ServerMessage().ping().bytes()}};
        // Formats 3 and 4 are signed, each with a key made for that round. The signature comes
        // last, over the text that the filled-in recording returns; a field covered by that text
        // and changed afterwards would no longer match. The packet count of 2 agrees with the two
        // records above.
        if (format >= 3) {
            const TestSigningKey key;
            recording.signedPackets = 2;
            recording.signature = key.sign(recording.signedText());
        }
        out.push_back(recording.bytes());
    }
    TestRecording cut;
    // The second record holds two bytes but is given a length of 9, so its payload ends before its
    // length says; the first one is whole and can still be read.
    cut.records = {{5, "abc"}, {6, "de", uint16_t(9)}};
    out.push_back(cut.bytes());
}

} // namespace

// Markup strings go from plain text to nested, unclosed and empty braces and short or missing
// colours. The font descriptions each follow two leading bytes, and the last has glyphs of width
// zero.
void addText(Seeds& seeds)
{
    seeds["text_markup"] = {"plain", "Hi {#ff0000:red} and {b}!",
                            "{@green:text}{$a:b:c}{!target}{#ff000080:$tip:x}{@blue:!t}", "a{b{c}d{",
                            "{#ff00:x}{@Red:x}{$tip:!x}{}{#ff0000:}"};
    // Ends in a line break, so the indented lines added below become further keys of the same Font
    // node.
    const std::string font = "Font\n  name: f\n  texture: sheet\n  height: 8\n  glyph-size: 8 8\n";
    seeds["font_description"] = {
        bytes({127, 111}) + font,
        bytes({127, 111}) + font + "  spacing: 1 2\n  y-offset: 3\n  space-width: 4\n  first-glyph: 48\n",
        bytes({15, 15}) + font + "  fixed-glyph-width: 5\n  default: true\n",
        bytes({3, 3}) + "Font\n  name: f\n  texture: sheet\n  height: 8\n  glyph-size: 0 8\n",
    };
}

/// Text edit sessions: the edit's size, flags and filters, then steps (an operation byte, its arguments,
/// and a point to hit-test).
void addTextEdits(Seeds& seeds)
{
    const std::string hit = bytes({40, 35}); // (20, 15): on the first line
    // The byte before a text is its length and must be kept in step with it: 11 for `hello world`,
    // 23 for the two wrapped lines, 13 for the markup. A wrong length would turn text into steps,
    // or steps into text. In the third session 246 is -10 as a signed byte, and 150 is entered to
    // go past the maximum of 100.
    seeds["text_edit_input"] = {
        // One line: typing, Shift+Left twice, Ctrl+C, End, a paste, Backspace, a click and a double click.
        bytes({100, 20, 0, 0, 0, 0, 0, 0, 0, 5}) + bytes({0, 11}) + "hello world" + hit + bytes({1, 16, 4}) + hit +
            bytes({1, 16, 4}) + hit + bytes({1, 67, 1}) + hit + bytes({1, 11, 0}) + hit + bytes({13, 3, 3}) + "abc" +
            hit + bytes({1, 3, 0}) + hit + bytes({2, 45, 35, 0}) + hit + bytes({4, 60, 35}) + hit,
        // Multi-line, wrapped and hidden by turns, narrow, with padding; a drag, Up and Down, wrapText.
        bytes({40, 60, 1 | 4, 0, 0, 0, 0, 0, 3, 5}) + bytes({5, 23}) + "some words\nto wrap here" + hit +
            bytes({3, 35, 35, 60, 50}) + hit + bytes({1, 14, 0}) + hit + bytes({1, 15, 0}) + hit + bytes({9}) + hit +
            bytes({8, 1}) + hit + bytes({1, 65, 1}) + hit + bytes({1, 88, 1}) + hit + bytes({10, 0, 0, 30, 30}) + hit,
        // Number-only between -10 and 100, a maximum length and valid characters.
        bytes({60, 20, 2, 5, 246, 100, 0, 1, 11}) + "0123456789-" + bytes({0, 5}) + bytes({0, 1}) + "-" + hit +
            bytes({0, 1}) + "5" + hit + bytes({0, 3}) + "150" + hit + bytes({1, 5, 0}) + hit + bytes({6, 0}) + hit +
            bytes({0, 2}) + "12" + hit + bytes({16, 2 | 128}) + hit + bytes({5, 13}) + "{#ff0000:12}3" + hit,
    };
}

/// Style files: every key group, inheritance, unique styles, variables, state sections, the layouts
/// and a main widget with children.
void addUiStyles(Seeds& seeds)
{
    // The third text declares Window as a style and then uses the bare name for the main widget,
    // whose second child is anchored to the first by id and by `prev`. The last text holds cycles:
    // Loop and Hop contain each other, Self inherits from itself, and A is declared again on top
    // of B, which builds on A.
    seeds["qvui_style"] = {
        "$var-gap: 4\n"
        "Panel < UIWidget\n"
        "  size: 100 50\n"
        "  color: red\n"
        "  background-color: #20202080\n"
        "  border: 1 white\n"
        "  margin: $var-gap 2\n"
        "  padding: 1 2 3 4\n"
        "  opacity: 0.5\n"
        "  $hover !disabled:\n"
        "    color: blue\n"
        "  $checked:\n"
        "    border-width-left: 3\n"
        "#Button < Panel\n"
        "  checked: true\n"
        "  text: Press\n"
        "  text-align: left\n"
        "  image-border: 2\n"
        "  icon-rect: 0 0 8 8\n"
        "Button < UIWidget\n",
        "Row < UIWidget\n"
        "  layout:\n"
        "    type: horizontalBox\n"
        "    spacing: 2\n"
        "    fit-children: true\n"
        "  UIWidget\n"
        "    width: 10\n"
        "  UIWidget\n"
        "    width: 20\n"
        "    fixed-size: true\n"
        "Grid < UIWidget\n"
        "  size: 100 100\n"
        "  layout:\n"
        "    type: grid\n"
        "    cell-size: 30 30\n"
        "    flow: true\n"
        "    auto-spacing: true\n"
        "  Row\n"
        "  Row\n",
        "Window < UIWidget\n"
        "  anchors.fill: parent\n"
        "Window\n"
        "  id: main\n"
        "  UIWidget\n"
        "    id: a\n"
        "    size: 10 10\n"
        "    anchors.top: parent.top\n"
        "    anchors.horizontalCenter: parent.horizontalCenter\n"
        "  UIWidget\n"
        "    anchors.top: a.bottom\n"
        "    anchors.left: prev.right\n"
        "    &value: 1 + 1\n"
        "    !text: 'x' .. 2\n"
        "    @onSetup: self.ready = true\n",
        "Loop < UIWidget\n  Hop\nHop < UIWidget\n  Loop\nSelf < Self\nA < UIWidget\nB < A\nA < B\n",
    };
}

// Small PNG files, one for each of several pixel formats, plus an animated one. Row data must fit
// the header: a row takes width times bits per pixel, rounded up to whole bytes.
void addPictures(Seeds& seeds)
{
    const auto add = [&](const PngWriter& png) {
        // Begin and end come from two separate calls, so this relies on bytes() returning the same
        // stored buffer both times.
        seeds["png_file"].emplace_back(png.bytes().begin(), png.bytes().end());
    };
    PngWriter rgba;
    rgba.ihdr(2, 2, 8, 6)
        .chunk("teXt", {'k', 0, 'v'})
        .idat({{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}})
        .iend();
    add(rgba);
    PngWriter palette;
    // Four pixels of 2 bits fill one byte per row: 0x1b holds the palette indices 0, 1, 2, 3 and
    // 0xe4 holds 3, 2, 1, 0. The transparency list covers two of the four colours, the first clear
    // and the second half clear; by the PNG rules the rest are opaque.
    palette.ihdr(4, 2, 2, 3)
        .plte({10, 20, 30, 40, 50, 60, 70, 80, 90, 1, 2, 3})
        .trns({0, 128})
        .idat({{0x1b}, {0xe4}})
        .iend();
    add(palette);
    PngWriter grey;
    // The transparent grey is 0x1234. The first pixel equals it, while the second, 0x12ff, differs
    // in its low byte alone, so a reader that compared just the high bytes would wrongly clear
    // both.
    grey.ihdr(2, 1, 16, 0).trns({0x12, 0x34}).idat({{0x12, 0x34, 0x12, 0xff}}).iend();
    add(grey);
    PngWriter rgb;
    // The transparent colour is written as three 16-bit samples, 1, 2 and 3, even though the
    // pixels have 8 bits. It matches the first pixel and the last.
    rgb.ihdr(2, 2, 8, 2)
        .trns({0, 1, 0, 2, 0, 3})
        .chunk("IDAT", PngWriter::deflateRows({{1, 2, 3, 4, 5, 6}, {7, 8, 9, 1, 2, 3}}, 4))
        .iend();
    add(rgb);
    PngWriter animated;
    // Announces three frames, with 0 meaning endless play. No frame control comes before the main
    // image, so by the APNG rules it is a fallback and not a frame of the animation.
    animated.ihdr(2, 2, 8, 6).actl(3, 0).idat({{9, 9, 9, 255, 9, 9, 9, 255}, {9, 9, 9, 255, 9, 9, 9, 255}});
    animated.fctl(2, 2, 0, 0, 1, 10, 1, 0).fdat({{255, 0, 0, 255, 0, 0, 0, 0}, {0, 0, 0, 0, 255, 0, 0, 128}});
    // A single pixel at (1, 1), just inside the 2 by 2 canvas. Its delay has a denominator of 0,
    // which APNG reads as 100, so 1/100 of a second. It is blended over the canvas, and the area
    // is restored to its earlier state afterwards.
    animated.fctl(1, 1, 1, 1, 1, 0, 2, 1).fdat({{0, 255, 0, 128}});
    animated.fctl(1, 2, 0, 0, 70, 1, 0, 1).fdat({{0, 0, 255, 200}, {0, 0, 255, 20}}).iend();
    add(animated);
}

/// The minimap file and the client map file.
void addMapFiles(Seeds& seeds)
{
    std::string tiles = QvmmWriter::uniformTiles(0x01, 12, 15);
    // Alters one byte, so this block no longer repeats the same tile all through. The second file
    // below uses the block without its first byte, which shifts the rest and leaves it one byte
    // short.
    tiles[3] = char(0x0F);
    seeds["qvmm_file"] = {
        QvmmWriter().block(0, 0, 7, tiles).block(64, 128, 15, QvmmWriter::uniformTiles(0x05, 255, 10)).end().bytes(),
        QvmmWriter().padding(3).block(128, 0, 0, tiles.substr(1)).end().bytes(),
        QvmmWriter().end().bytes(),
    };
    // The tiles vary in item count from three down to none, and one lies at x 65535, the highest
    // value of 16 bits.
    seeds["qvcm_file"] = {
        QvcmWriter(0x51, 1, "QvCM", 1200, "world")
            .tile(100, 100, 7, {{100, 1}, {101, 37}, {102, 1}})
            .tile(101, 100, 7, {{500, 1}, {100, 1}})
            .tile(65535, 3, 7, {{100, 1}})
            .end()
            .bytes(),
        QvcmWriter(0x52).padding(2).tile(1, 1, 15, {}).end().bytes(),
    };
}

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    // Everything is collected here by target name before anything is written. Each target's list
    // is filled by one of the calls below, so their order does not affect the files.
    Seeds seeds;
    // Must outlive addResources, which builds its archives in this folder.
    TempDir scratch;
    addQvml(seeds);
    addNetwork(seeds);
    addResources(seeds, scratch.path());
    addWorld(seeds);
    addText(seeds);
    addUiStyles(seeds);
    addTextEdits(seeds);
    addPictures(seeds);
    addMapFiles(seeds);
    addGame(seeds);
    addRecordings(seeds);

    for (const auto& [target, inputs] : seeds) {
        const fs::path folder = fs::path(argv[1]) / target;
        // Does nothing if the folder is there already, so the program can be run again on the same
        // output.
        fs::create_directories(folder);
        for (size_t i = 0; i < inputs.size(); ++i) {
            // The number is the place in the target's list, so inserting a seed in the middle
            // renumbers those after it. A second run writes over files of the same name and leaves
            // others in the folder alone. Binary mode keeps line breaks as they are.
            std::ofstream out(folder / ("seed-" + std::to_string(i)), std::ios::binary | std::ios::trunc);
            out.write(inputs[i].data(), std::streamsize(inputs[i].size()));
        }
    }
    return 0;
}
