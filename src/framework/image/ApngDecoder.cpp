/*
 * Decodes a PNG or animated PNG held in memory into RGBA canvases, called slots, that lie one
 * after another in a single pixel buffer. The header sizes the buffers and starts the inflater,
 * and the chunk loop then inflates image data as it arrives. A frame stays pending until the next
 * frame control or the end chunk composes it: its rows are unfiltered in place, converted to RGBA
 * and copied or blended into the current slot. A frame control also prepares the following slot,
 * so it composes the old frame before storing the new region and operations.
 */
#include "framework/image/Apng.h"
#include "framework/image/PngPredictor.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <memory>
#include <new>

namespace {

constexpr std::array<uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// Takes exactly four letters plus the terminator and packs them first letter highest, the order
// be32 gives for a chunk's type field: "IHDR" becomes 0x49484452. Being constexpr, the results can
// serve as case labels in readChunk.
constexpr uint32_t chunkType(const char (&name)[5])
{
    return uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
           uint32_t(uint8_t(name[3]));
}

constexpr uint32_t kIHDR = chunkType("IHDR");
constexpr uint32_t kIDAT = chunkType("IDAT");
constexpr uint32_t kIEND = chunkType("IEND");
constexpr uint32_t kPLTE = chunkType("PLTE");
constexpr uint32_t kTRNS = chunkType("tRNS");
constexpr uint32_t kACTL = chunkType("acTL");
constexpr uint32_t kFCTL = chunkType("fcTL");
constexpr uint32_t kFDAT = chunkType("fdAT");

uint32_t be32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

uint16_t be16(const uint8_t* p)
{
    return uint16_t(p[0] << 8 | p[1]);
}

bool isLetter(uint8_t c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

/// The depths the format allows for each colour type.
bool validDepth(uint8_t colourType, uint8_t depth)
{
    switch (colourType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

int channelsOf(uint8_t colourType)
{
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

/// Reverses a row's filter in place; `prev` is the unfiltered row above, null for the first row.
void unfilterRow(uint8_t filter, uint8_t* row, const uint8_t* prev, size_t length, size_t distance)
{
    // The sums wrap modulo 256 through the cast back to a byte. With filter 1 and a distance of 1,
    // the bytes 5, 3, 2 become 5, 8, 10, because the left neighbour has already been restored when
    // it is read. The loops must therefore run from left to right.
    switch (filter) {
    case 1:
        for (size_t i = distance; i < length; ++i)
            row[i] = uint8_t(row[i] + row[i - distance]);
        break;
    case 2:
        if (prev)
            for (size_t i = 0; i < length; ++i)
                row[i] = uint8_t(row[i] + prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= distance ? row[i - distance] : 0;
            const int up = prev ? prev[i] : 0;
            row[i] = uint8_t(row[i] + ((left + up) >> 1));
        }
        break;
    case 4:
        for (size_t i = 0; i < length; ++i) {
            const int left = i >= distance ? row[i - distance] : 0;
            const int up = prev ? prev[i] : 0;
            const int upLeft = prev && i >= distance ? prev[i - distance] : 0;
            row[i] = uint8_t(row[i] + paethPredictor(left, up, upLeft));
        }
        break;
    default:
        break;
    }
}

/// Room for a frame's inflated rows, left uninitialised: zero-filling it would touch every page of a
/// canvas whose data covers a few rows only.
struct ScratchBuffer
{
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
};

// One buffer per thread, so decodes on different threads do not share rows. Two Decoder objects on
// the same thread use the same bytes, so their decodes must not overlap.
ScratchBuffer& scratchBuffer()
{
    thread_local ScratchBuffer buffer;
    return buffer;
}

/// Larger scratch buffers are given back after the decode.
constexpr size_t kKeptScratchBytes = size_t(64) << 20;

/// The seven passes of Adam7 interlacing: first column and row, column and row steps.
struct InterlacePass
{
    uint32_t x, y, dx, dy;
};
constexpr std::array<InterlacePass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

/// How many of `size` pixels a pass takes along one side.
uint32_t passSize(uint32_t size, uint32_t start, uint32_t step)
{
    // Rounds up, so a started step still counts: 5 pixels from column 4 in steps of 8 give (1 + 7)
    // / 8 = 1. The test keeps the unsigned subtraction from wrapping when the region ends before
    // the pass begins.
    return size > start ? (size - start + step - 1) / step : 0;
}

class Decoder
{
public:
    Decoder(const uint8_t* data, size_t size, ApngFrames& out, size_t maxBytes)
        : m_data(data), m_size(size), m_out(out), m_maxBytes(maxBytes)
    {
        // Until PLTE and tRNS overwrite them, palette entry i is the opaque grey i. Indices beyond
        // a short palette chunk therefore still read defined values.
        for (int i = 0; i < 256; ++i) {
            m_palette[size_t(i)] = {uint8_t(i), uint8_t(i), uint8_t(i)};
            m_paletteAlpha[size_t(i)] = 255;
        }
    }
    ~Decoder()
    {
        if (m_inflaterReady)
            inflateEnd(&m_zstream);
        if (m_scratch.size > kKeptScratchBytes)
            m_scratch = {};
    }
    // The stream's opaque pointer refers to this object, so a copy would charge its allocations to
    // the wrong decoder and end the same inflater twice.
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    bool run();

private:
    /// Counts `bytes` against the limit before they are allocated; false, and the decode fails, when
    /// they would pass it.
    bool charge(size_t bytes)
    {
        // Written as a subtraction so that a huge request cannot wrap the sum. m_charged stays at
        // or below m_maxBytes, which keeps the difference from wrapping too.
        if (bytes > m_maxBytes - m_charged) {
            m_overLimit = true;
            return false;
        }
        m_charged += bytes;
        return true;
    }
    void refund(size_t bytes) { m_charged -= bytes; }
    static voidpf allocateForInflater(voidpf opaque, uInt items, uInt size);
    static void freeForInflater(voidpf opaque, voidpf address);

    bool readHeader();
    bool readChunk(uint32_t type, const uint8_t* data, uint32_t length, bool& stop);
    bool appendData(const uint8_t* data, size_t length);
    bool frameControl(const uint8_t* data, uint32_t length);
    bool animationControl(const uint8_t* data, uint32_t length);
    void transparency(const uint8_t* data, uint32_t length);
    void composeFrame();
    void composeInterlacedFrame();
    void convertRow(const uint8_t* in, uint8_t* out, uint32_t width) const;
    void blendRow(const uint8_t* source, uint8_t* target, uint32_t width) const;

    size_t rowBytes(uint32_t width) const
    {
        // Depths below 8 bits occur only with one channel, so the bit count is either below 8 or a
        // whole number of bytes. Packed rows round up: 5 pixels of 2 bits take (10 + 7) / 8 = 2
        // bytes.
        return m_bits < 8 ? (size_t(width) * m_bits + 7) / 8 : size_t(m_bits / 8) * width;
    }
    /// The inflated size of a region's rows with their filter bytes, pass by pass when interlaced.
    size_t frameBytes(uint32_t width, uint32_t height) const
    {
        if (!m_interlaced)
            return size_t(height) * (rowBytes(width) + 1);
        size_t total = 0;
        for (const InterlacePass& pass : kAdam7) {
            const uint32_t passWidth = passSize(width, pass.x, pass.dx), passHeight = passSize(height, pass.y, pass.dy);
            // An empty pass stores neither rows nor filter bytes. composeInterlacedFrame skips it
            // by the same test, so both agree on where the next pass starts.
            if (passWidth && passHeight)
                total += size_t(passHeight) * (rowBytes(passWidth) + 1);
        }
        return total;
    }

    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
    ApngFrames& m_out;
    size_t m_maxBytes;
    size_t m_charged = 0; ///< bytes of the buffers this decode holds, the inflater's included
    bool m_overLimit = false;
    bool m_animated = false; ///< an acTL was read

    uint8_t m_depth = 0;
    uint8_t m_colourType = 0;
    bool m_interlaced = false;
    int m_bits = 0;
    size_t m_distance = 1;

    std::array<std::array<uint8_t, 3>, 256> m_palette{};
    std::array<uint8_t, 256> m_paletteAlpha{};
    bool m_hasTransparency = false;
    uint16_t m_greyKey = 0;
    std::array<uint16_t, 3> m_rgbKey{};

    /// Compressed bytes of the pending frame, inflated as they arrive.
    size_t m_pendingBytes = 0;
    size_t m_compressedLimit = 0;
    /// The inflated rows of the pending frame; kept between decodes so that a run of pictures does not
    /// fault in fresh pages for each one.
    ScratchBuffer& m_scratch = scratchBuffer();
    uint8_t* m_inflated = nullptr;
    std::vector<uint8_t> m_rowBuffer; ///< one converted row of RGBA
    std::vector<uint8_t> m_zeroRow;   ///< stands for the rows that the data left out
    z_stream m_zstream{};
    bool m_inflaterReady = false;

    uint32_t m_regionWidth = 0, m_regionHeight = 0, m_regionX = 0, m_regionY = 0;
    uint8_t m_disposeOp = 0, m_blendOp = 0;
    // Slot that the pending frame goes into. Slot 0 takes data that comes before the first frame
    // control; the nth frame control opens slot n.
    uint32_t m_slot = 0;
};

bool Decoder::readHeader()
{
    if (m_size < 8 || std::memcmp(m_data, kSignature.data(), 8) != 0)
        return false;
    m_pos = 8;
    if (m_size - m_pos < 8 + 13 + 4)
        return false;
    const uint8_t* chunk = m_data + m_pos;
    if (be32(chunk) != 13 || be32(chunk + 4) != kIHDR)
        return false;
    const uint8_t* ihdr = chunk + 8;
    const uint32_t width = be32(ihdr), height = be32(ihdr + 4);
    m_depth = ihdr[8];
    m_colourType = ihdr[9];
    const uint8_t interlace = ihdr[12];
    m_pos += 8 + 13 + 4;

    if (width == 0 || height == 0 || width > kApngMaxDimension || height > kApngMaxDimension)
        return false;
    if (!validDepth(m_colourType, m_depth) || interlace > 1)
        return false;
    m_interlaced = interlace == 1;
    const size_t slotBytes = size_t(width) * height * 4;
    if (slotBytes > m_maxBytes)
        return false;

    m_bits = channelsOf(m_colourType) * m_depth;
    // Filters work on whole bytes: one-bit greyscale uses a distance of 1, and 16-bit RGBA uses 64
    // / 8 = 8.
    m_distance = std::max<size_t>(1, size_t(m_bits + 7) / 8);
    m_out.width = width;
    m_out.height = height;

    const size_t inflatedSize = frameBytes(width, height);
    // zlib counts in 32 bits.
    if (inflatedSize > 0x7fffffff)
        return false;
    // Leaves room for deflate data that grows instead of shrinking: 1000 inflated bytes allow 1000
    // + 125 + 16 + 11 = 1152 compressed ones. The full canvas sets the limit, and smaller frame
    // regions share it.
    m_compressedLimit = inflatedSize + (inflatedSize + 7) / 8 + (inflatedSize + 63) / 64 + 11;
    const size_t rowBufferBytes = size_t(width) * 4, zeroRowBytes = rowBytes(width) + 1;
    // The last charge is for the single delay entry assigned below. animationControl later refunds
    // that entry and the first slot, so these amounts must match the buffers held.
    if (!charge(slotBytes) || !charge(inflatedSize) || !charge(rowBufferBytes) || !charge(zeroRowBytes) ||
        !charge(sizeof(uint16_t)))
        return false;
    m_out.pixels.assign(slotBytes, 0);
    // A large enough buffer from an earlier decode is reused with its old contents. Otherwise the
    // old one is dropped before the new allocation, so the two do not coexist, and a throwing new
    // leaves an empty buffer of size 0.
    if (m_scratch.size < inflatedSize) {
        m_scratch = {};
        m_scratch.bytes.reset(new uint8_t[inflatedSize]);
        m_scratch.size = inflatedSize;
    }
    m_inflated = m_scratch.bytes.get();
    m_rowBuffer.assign(rowBufferBytes, 0);
    m_zeroRow.assign(zeroRowBytes, 0);
    m_out.delays.assign(1, 0);
    m_regionWidth = width;
    m_regionHeight = height;

    // The hooks must be in place before inflateInit, which already allocates through them and so
    // draws on the limit.
    m_zstream.zalloc = allocateForInflater;
    m_zstream.zfree = freeForInflater;
    m_zstream.opaque = this;
    if (inflateInit(&m_zstream) != Z_OK)
        return false;
    m_inflaterReady = true;
    return true;
}

voidpf Decoder::allocateForInflater(voidpf opaque, uInt items, uInt size)
{
    auto* decoder = static_cast<Decoder*>(opaque);
    const size_t bytes = size_t(items) * size;
    // Never given back: the inflater lives as long as the decode.
    if (!decoder->charge(bytes))
        return Z_NULL;
    return std::malloc(bytes);
}

void Decoder::freeForInflater(voidpf, voidpf address)
{
    std::free(address);
}

bool Decoder::run()
{
    if (!readHeader())
        return false;
    while (m_pos < m_size) {
        // A chunk cut short is refused; a file that simply ends between chunks keeps what it composed.
        if (m_size - m_pos < 12)
            return false;
        const uint8_t* header = m_data + m_pos;
        const uint32_t length = be32(header);
        const uint32_t type = be32(header + 4);
        if (length > m_size - m_pos - 12)
            return false;
        bool stop = false;
        // The inflater asks for its window only once data arrives: a refusal then fails the decode too.
        if (!readChunk(type, header + 8, length, stop) || m_overLimit)
            return false;
        if (stop)
            break;
        m_pos += 12 + size_t(length);
    }
    return true;
}

bool Decoder::readChunk(uint32_t type, const uint8_t* data, uint32_t length, bool& stop)
{
    switch (type) {
    case kIDAT:
        return appendData(data, length);
    case kFDAT:
        // An fdAT chunk opens with a four-byte sequence number, which is skipped: data is joined
        // in file order.
        if (length < 4)
            return false;
        return appendData(data + 4, length - 4);
    case kPLTE:
        for (uint32_t i = 0; i < length && i < 768; ++i)
            m_palette[i / 3][i % 3] = data[i];
        return true;
    case kTRNS:
        transparency(data, length);
        return true;
    case kACTL:
        return animationControl(data, length);
    case kFCTL:
        return frameControl(data, length);
    case kIEND:
        // No frame control follows the last frame, so the end chunk composes it. There is no next
        // slot to prepare.
        if (m_pendingBytes)
            composeFrame();
        stop = true;
        return true;
    default: {
        // Chunks with an unknown name made of letters are skipped. Any other byte in the name ends
        // the loop, and the decode still succeeds with what it has composed.
        const uint8_t name[4] = {uint8_t(type >> 24), uint8_t(type >> 16), uint8_t(type >> 8), uint8_t(type)};
        stop = !std::all_of(name, name + 4, isLetter);
        return true;
    }
    }
}

bool Decoder::appendData(const uint8_t* data, size_t length)
{
    // One frame's data never needs more than its worst-case deflate size.
    if (length > m_compressedLimit - m_pendingBytes)
        return false;
    // An empty chunk leaves m_pendingBytes at 0, so it does not count as a started frame.
    if (length == 0)
        return true;
    if (m_pendingBytes == 0) {
        // The frame's region is fixed by now: its rows fill the start of the buffer.
        inflateReset(&m_zstream);
        m_zstream.next_out = m_inflated;
        m_zstream.avail_out = uInt(frameBytes(m_regionWidth, m_regionHeight));
    }
    m_pendingBytes += length;
    m_zstream.next_in = const_cast<uint8_t*>(data);
    m_zstream.avail_in = uInt(length);
    // Damaged data is not detected: whatever inflates is shown.
    inflate(&m_zstream, Z_NO_FLUSH);
    return true;
}

void Decoder::transparency(const uint8_t* data, uint32_t length)
{
    for (uint32_t i = 0; i < length && i < 256; ++i)
        m_paletteAlpha[i] = data[i];
    // Greyscale and RGB read the chunk as one colour key instead of a list of alpha values. A
    // chunk too short for its key returns before m_hasTransparency is set, so no key applies.
    if (m_colourType == 0) {
        if (length < 2)
            return;
        m_greyKey = be16(data);
    } else if (m_colourType == 2) {
        if (length < 6)
            return;
        m_rgbKey = {be16(data), be16(data + 2), be16(data + 4)};
    }
    m_hasTransparency = true;
}

bool Decoder::animationControl(const uint8_t* data, uint32_t length)
{
    // A second acTL would renew the slots and delays under the frame controls already read.
    if (length < 8 || m_animated)
        return false;
    const uint32_t frameCount = be32(data);
    if (frameCount > kApngMaxFrames)
        return false;
    const size_t slotBytes = m_out.slotBytes();
    const size_t oldBytes = m_out.pixels.size() + m_out.delays.size() * sizeof(uint16_t);
    // One slot more than there are frames, because slot 0 lies before the first frame control.
    // Three frames on a 10 by 10 canvas take 4 * 400 = 1600 pixel bytes and 6 bytes of delays,
    // plus the fixed cost per frame.
    const size_t newBytes = slotBytes * (size_t(frameCount) + 1) + size_t(frameCount) * sizeof(uint16_t) +
                            size_t(frameCount) * kApngFrameCostBytes;
    // The old buffers go first, so that both never exist at once.
    std::vector<uint8_t>().swap(m_out.pixels);
    std::vector<uint16_t>().swap(m_out.delays);
    refund(oldBytes);
    if (!charge(newBytes))
        return false;
    m_animated = true;
    m_out.frameCount = frameCount;
    m_out.playCount = be32(data + 4);
    m_out.delays.assign(frameCount, 0);
    m_out.pixels.assign(slotBytes * (size_t(frameCount) + 1), 0);
    m_slot = 0;
    return true;
}

bool Decoder::frameControl(const uint8_t* data, uint32_t length)
{
    if (length < 26)
        return false;
    // Every frame control opens the next slot: no more of them than the animation announced.
    if (m_out.frameControls >= m_out.delays.size() || size_t(m_slot) + 1 >= m_out.slotCount())
        return false;
    const uint32_t width = be32(data + 4), height = be32(data + 8);
    const uint32_t x = be32(data + 12), y = be32(data + 16);
    // The sums are 64-bit: x = 0xffffffff with a width of 1 would wrap to 0 in 32 bits and pass.
    // Since an accepted region lies inside the canvas, the buffers sized in readHeader are large
    // enough for it.
    if (width == 0 || height == 0 || uint64_t(x) + width > m_out.width || uint64_t(y) + height > m_out.height)
        return false;

    if (m_pendingBytes) {
        const size_t slotBytes = m_out.slotBytes();
        uint8_t* current = m_out.pixels.data() + slotBytes * m_slot;
        uint8_t* next = current + slotBytes;
        // Operation 2 restores what was there before the frame, so the next slot takes its copy
        // before composeFrame draws. Otherwise the copy comes after drawing, and operation 1 then
        // clears just the frame's region to transparent black.
        if (m_disposeOp == 2)
            std::memcpy(next, current, slotBytes);
        composeFrame();
        if (m_disposeOp != 2) {
            std::memcpy(next, current, slotBytes);
            if (m_disposeOp == 1)
                for (uint32_t row = 0; row < m_regionHeight; ++row)
                    std::memset(next + (size_t(m_regionY + row) * m_out.width + m_regionX) * 4, 0,
                                size_t(m_regionWidth) * 4);
        }
        m_pendingBytes = 0;
    } else {
        m_out.firstSlot = 1;
    }

    m_regionWidth = width;
    m_regionHeight = height;
    m_regionX = x;
    m_regionY = y;
    const uint16_t numerator = be16(data + 20);
    uint16_t denominator = be16(data + 22);
    // A zero denominator stands for hundredths of a second: 5 over 0 becomes 5 * 1000 / 100 = 50
    // milliseconds.
    if (denominator == 0)
        denominator = 100;
    m_out.delays[m_out.frameControls] = uint16_t(uint32_t(numerator) * 1000 / denominator);
    m_disposeOp = data[24];
    m_blendOp = data[25];
    // The first frame has no earlier frame to blend over or return to: it overwrites its region,
    // and restoring turns into clearing.
    if (m_out.frameControls == 0) {
        m_blendOp = 0;
        if (m_disposeOp == 2)
            m_disposeOp = 1;
    }
    // Without a tRNS chunk these types yield alpha 255 throughout, so blending would give the same
    // pixels as the cheaper copy.
    if ((m_colourType == 0 || m_colourType == 2 || m_colourType == 3) && !m_hasTransparency)
        m_blendOp = 0;
    ++m_slot;
    ++m_out.frameControls;
    return true;
}

void Decoder::composeFrame()
{
    // Must be called with data pending: appendData has then pointed next_out at the start of this
    // frame's rows, and the count of produced bytes relies on that.
    const size_t length = rowBytes(m_regionWidth);
    m_zstream.next_in = nullptr;
    m_zstream.avail_in = 0;
    inflate(&m_zstream, Z_FINISH);
    // Rows that short or damaged data left out read as zeros, never as another picture's bytes.
    const size_t produced = size_t(m_zstream.next_out - m_inflated);
    if (m_interlaced) {
        // avail_out started as the region's exact size, so what remains of it is the missing tail
        // of the last passes.
        std::memset(m_zstream.next_out, 0, m_zstream.avail_out);
        composeInterlacedFrame();
        return;
    }

    uint8_t* slot = m_out.pixels.data() + m_out.slotBytes() * m_slot;
    const uint8_t* prev = nullptr;
    const bool direct = m_colourType == 6 && m_depth == 8;
    for (uint32_t row = 0; row < m_regionHeight; ++row) {
        // Each stored row has a filter byte in front. With 16-byte rows and 40 bytes produced,
        // rows 0 and 1 are complete, row 2 spans 34 to 51 and has its bytes from 40 on cleared,
        // and row 3 starts at 51 and uses the zero row.
        const size_t start = size_t(row) * (length + 1), end = start + length + 1;
        uint8_t* line = m_inflated + start;
        if (start >= produced)
            line = m_zeroRow.data(); // filter 0 keeps it zero, and no later row reads it back
        else if (end > produced)
            std::memset(m_inflated + produced, 0, end - produced);
        unfilterRow(line[0], line + 1, prev, length, m_distance);
        prev = line + 1;
        uint8_t* target = slot + (size_t(m_regionY + row) * m_out.width + m_regionX) * 4;
        if (direct && m_blendOp == 0) {
            std::memcpy(target, line + 1, length);
            continue;
        }
        const uint8_t* source = line + 1;
        if (!direct) {
            convertRow(line + 1, m_rowBuffer.data(), m_regionWidth);
            source = m_rowBuffer.data();
        }
        if (m_blendOp == 0)
            std::memcpy(target, source, size_t(m_regionWidth) * 4);
        else
            blendRow(source, target, m_regionWidth);
    }
}

void Decoder::composeInterlacedFrame()
{
    uint8_t* slot = m_out.pixels.data() + m_out.slotBytes() * m_slot;
    uint8_t* line = m_inflated;
    for (const InterlacePass& pass : kAdam7) {
        const uint32_t passWidth = passSize(m_regionWidth, pass.x, pass.dx);
        const uint32_t passHeight = passSize(m_regionHeight, pass.y, pass.dy);
        if (!passWidth || !passHeight)
            continue;
        // Every pass is filtered as a picture of its own, so its first row has no row above. The
        // line pointer carries on across passes, as their rows lie back to back.
        const size_t length = rowBytes(passWidth);
        const uint8_t* prev = nullptr;
        for (uint32_t row = 0; row < passHeight; ++row, line += length + 1) {
            unfilterRow(line[0], line + 1, prev, length, m_distance);
            prev = line + 1;
            convertRow(line + 1, m_rowBuffer.data(), passWidth);
            const size_t y = m_regionY + pass.y + size_t(row) * pass.dy;
            for (uint32_t i = 0; i < passWidth; ++i) {
                // Spreads the packed pixels over the canvas: the second pass starts at column 4
                // with step 8, so its pixel 1 lands in column 12 of the region.
                const size_t x = m_regionX + pass.x + size_t(i) * pass.dx;
                uint8_t* target = slot + (y * m_out.width + x) * 4;
                const uint8_t* source = m_rowBuffer.data() + size_t(i) * 4;
                if (m_blendOp == 0)
                    std::memcpy(target, source, 4);
                else
                    blendRow(source, target, 1);
            }
        }
    }
}

// Writes four bytes per pixel to the output. Of a 16-bit sample the high byte, which comes first,
// is kept: 0x1234 becomes 0x12.
void Decoder::convertRow(const uint8_t* in, uint8_t* out, uint32_t width) const
{
    const bool wide = m_depth == 16;
    const size_t step = wide ? 2 : 1;
    switch (m_colourType) {
    case 0: {
        if (m_depth < 8) {
            const int depth = m_depth;
            const int mask = (1 << depth) - 1;
            // Stretches the highest sample to 255: 1 * 255, 3 * 85 or 15 * 17.
            const int scale = depth == 1 ? 255 : depth == 2 ? 85 : 17;
            for (uint32_t x = 0; x < width; ++x, out += 4) {
                // Pixels are packed from the high bits down. At depth 2, pixel 5 starts at bit 10,
                // which is byte 1 shifted right by 8 - 2 - 2 = 4.
                const size_t bit = size_t(x) * depth;
                const int sample = (in[bit / 8] >> (8 - depth - int(bit % 8))) & mask;
                const uint8_t g = uint8_t(sample * scale);
                out[0] = out[1] = out[2] = g;
                out[3] = m_hasTransparency && sample == m_greyKey ? 0 : 255;
            }
            break;
        }
        for (uint32_t x = 0; x < width; ++x, out += 4, in += step) {
            // Both bytes of a 16-bit sample take part in the key test, though just the high one is
            // shown.
            const int sample = wide ? be16(in) : in[0];
            out[0] = out[1] = out[2] = in[0];
            out[3] = m_hasTransparency && sample == m_greyKey ? 0 : 255;
        }
        break;
    }
    case 2:
        for (uint32_t x = 0; x < width; ++x, out += 4, in += 3 * step) {
            out[0] = in[0];
            out[1] = in[step];
            out[2] = in[2 * step];
            bool key = m_hasTransparency;
            if (key) {
                const int r = wide ? be16(in) : in[0];
                const int g = wide ? be16(in + 2) : in[1];
                const int b = wide ? be16(in + 4) : in[2];
                key = r == m_rgbKey[0] && g == m_rgbKey[1] && b == m_rgbKey[2];
            }
            out[3] = key ? 0 : 255;
        }
        break;
    case 3: {
        const int depth = m_depth;
        const int mask = (1 << depth) - 1;
        for (uint32_t x = 0; x < width; ++x, out += 4) {
            const size_t bit = size_t(x) * depth;
            const int index = depth == 8 ? in[x] : (in[bit / 8] >> (8 - depth - int(bit % 8))) & mask;
            const auto& colour = m_palette[size_t(index)];
            out[0] = colour[0];
            out[1] = colour[1];
            out[2] = colour[2];
            out[3] = m_paletteAlpha[size_t(index)];
        }
        break;
    }
    case 4:
        for (uint32_t x = 0; x < width; ++x, out += 4, in += 2 * step) {
            out[0] = out[1] = out[2] = in[0];
            out[3] = in[step];
        }
        break;
    default:
        for (uint32_t x = 0; x < width; ++x, out += 4, in += 4 * step) {
            out[0] = in[0];
            out[1] = in[step];
            out[2] = in[2 * step];
            out[3] = in[3 * step];
        }
        break;
    }
}

void Decoder::blendRow(const uint8_t* source, uint8_t* target, uint32_t width) const
{
    for (uint32_t x = 0; x < width; ++x, source += 4, target += 4) {
        const uint32_t a = source[3];
        if (a == 255) {
            std::memcpy(target, source, 4);
            continue;
        }
        if (a == 0)
            continue;
        const uint32_t d = target[3];
        if (d == 0) {
            std::memcpy(target, source, 4);
            continue;
        }
        // u is the resulting alpha times 255 and equals a * 255 + (255 - a) * d, the sum of the
        // two colour weights. Source 200 at alpha 128 over an opaque 100 gives u = 65025 and (128
        // * 255 * 200 + 127 * 255 * 100) / 65025 = 150. With a = 0 handled above, u cannot be
        // zero.
        const uint32_t u = 65025 - (255 - a) * (255 - d);
        for (int c = 0; c < 3; ++c)
            target[c] = uint8_t((a * 255 * source[c] + (255 - a) * d * target[c]) / u);
        target[3] = uint8_t(u / 255);
    }
}

} // namespace

// Decodes into a local result, so the caller's frames change only on success. Returns 0 then, and
// -1 when the data is refused or memory runs out.
int decodeApng(const uint8_t* data, std::size_t size, ApngFrames& frames, std::size_t maxBytes)
{
    ApngFrames result;
    try {
        Decoder decoder(data, size, result, maxBytes);
        if (!decoder.run())
            return -1;
    } catch (const std::bad_alloc&) {
        return -1;
    }
    frames = std::move(result);
    return 0;
}

int decodeApng(std::istream& in, ApngFrames& frames)
{
    std::vector<uint8_t> bytes;
    const std::istream::pos_type start = in.tellg();
    // A seekable stream is measured and read in one go, from its current position to the end. The
    // final resize drops the part of the buffer that a short read did not fill.
    if (start != std::istream::pos_type(-1) && in.seekg(0, std::ios::end)) {
        const std::streamoff size = in.tellg() - start;
        in.seekg(start);
        bytes.resize(size_t(std::max<std::streamoff>(size, 0)));
        in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
        bytes.resize(size_t(in.gcount()));
    } else {
        in.clear();
        char buffer[65536];
        // A short last block sets failbit, so gcount decides whether it still brought bytes: 70000
        // bytes arrive as 65536, then 4464, then 0.
        while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
            bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    return decodeApng(bytes.data(), bytes.size(), frames);
}

// Swapping with empty vectors gives the memory back, where clear would keep the capacity.
void releaseApngFrames(ApngFrames& frames)
{
    std::vector<uint8_t>().swap(frames.pixels);
    std::vector<uint16_t>().swap(frames.delays);
}
