/*
 * Turns four-channel 8-bit pixels into a complete PNG byte stream. Each row goes into two deflate
 * streams at once, one unfiltered and one with the filter that looks cheapest for that row, and
 * the smaller finished stream is kept. Its zlib header is then narrowed, and the data is cut into
 * checksummed chunks behind the signature. Refused input, a failed zlib setup or exhausted memory
 * leaves the output empty instead of raising an error.
 */
#include "framework/image/Apng.h"
#include "framework/image/PngPredictor.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>
#include <new>
#include <ostream>

namespace {

constexpr std::array<uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t kMaxIdatBytes = 32768;
// Filters subtract the same channel of the pixel to the left, hence four bytes back.
constexpr size_t kFilterDistance = 4;

void putBe32(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

// The checksum covers type and data but not the length. The type's place is kept as an index
// because the insertions may move the buffer.
void writeChunk(std::vector<uint8_t>& out, const char* type, const uint8_t* data, size_t length)
{
    putBe32(out, uint32_t(length));
    const size_t typeAt = out.size();
    out.insert(out.end(), type, type + 4);
    if (length)
        out.insert(out.end(), data, data + length);
    putBe32(out, uint32_t(crc32(0, out.data() + typeAt, uInt(length + 4))));
}

/// The bytes read as signed, summed by magnitude: the usual estimate of how well a filtered row deflates.
/// Stops once the sum passes `limit`.
uint64_t rowCost(const uint8_t* row, size_t length, uint64_t limit)
{
    uint64_t cost = 0;
    for (size_t i = 0; i < length; ++i) {
        const uint8_t v = row[i];
        cost += v < 128 ? v : 256u - v;
        // Checked only every 256 bytes to keep the loop cheap. A partial sum is enough for the
        // caller, as it already exceeds the best cost.
        if ((i & 255) == 255 && cost > limit)
            return cost;
    }
    return cost;
}

class DeflateStream
{
public:
    // The buffer is left uninitialised: only what deflate writes is ever touched or read.
    DeflateStream(int level, int strategy, size_t capacity) : m_buffer(new uint8_t[capacity]), m_capacity(capacity)
    {
        m_ready = deflateInit2(&m_stream, level, Z_DEFLATED, 15, 8, strategy) == Z_OK;
        m_stream.next_out = m_buffer.get();
        m_stream.avail_out = uInt(m_capacity);
    }
    ~DeflateStream()
    {
        if (m_ready) {
            deflateReset(&m_stream);
            deflateEnd(&m_stream);
        }
    }
    DeflateStream(const DeflateStream&) = delete;
    DeflateStream& operator=(const DeflateStream&) = delete;

    bool ready() const { return m_ready; }
    void add(const uint8_t* data, size_t length, int flush)
    {
        // The cast only satisfies zlib's non-const field; deflate does not write to its input.
        m_stream.next_in = const_cast<uint8_t*>(data);
        m_stream.avail_in = uInt(length);
        deflate(&m_stream, flush);
    }
    uint8_t* data() { return m_buffer.get(); }
    size_t size() const { return m_capacity - m_stream.avail_out; }

private:
    z_stream m_stream{};
    std::unique_ptr<uint8_t[]> m_buffer;
    size_t m_capacity;
    bool m_ready = false;
};

/// Announces the smallest window that still covers the data, as other encoders do.
void tightenZlibHeader(uint8_t* data, size_t size, size_t inputBytes)
{
    if (size < 2 || (data[0] & 0x0f) != 8 || (data[0] >> 4) > 7)
        return;
    unsigned cinfo = data[0] >> 4;
    while (cinfo > 0) {
        // The window is 2^(cinfo + 8) bytes, so this is the next smaller one. For 1000 input bytes
        // cinfo falls from 7 to 2: a window of 1024 covers them, 512 would not.
        const size_t half = size_t(1) << (cinfo + 7);
        if (half < inputBytes || half < 256)
            break;
        --cinfo;
    }
    const uint8_t cmf = uint8_t(cinfo << 4 | 8);
    if (cmf == data[0])
        return;
    data[0] = cmf;
    const unsigned flg = data[1] & 0xe0u;
    // The two header bytes, read as a big-endian number, must be a multiple of 31. With cmf 40 and
    // flg 192, 10432 leaves 16, so 15 is added and 10447 is 31 * 337.
    data[1] = uint8_t(flg + 31 - ((cmf * 256u + flg) % 31));
}

} // namespace

void encodePng(std::vector<uint8_t>& out, uint32_t width, uint32_t height, int channels, const uint8_t* pixels,
               bool fast)
{
    out.clear();
    if (channels != 4 || !pixels || width == 0 || height == 0 || width > 0x7fffffffu / 4 || height > 0x7fffffffu)
        return;
    const size_t rowLength = size_t(width) * 4;
    const size_t total = size_t(height) * (rowLength + 1);
    // Keeps the input and the larger capacity below within zlib's 32-bit counters.
    if (total > 0x3fffffff)
        return;
    // Room for the worst case, when the data doesn't compress: 100 bytes get 100 + 2 + 13 + 11 =
    // 126. The streams never drain or grow their buffers, so everything must fit.
    const size_t capacity = total + (total + 63) / 64 + (total + 7) / 8 + 11;

    try {
        // The index is the PNG filter type; byte 0 of each row is reserved for it.
        std::array<std::vector<uint8_t>, 5> candidates;
        for (auto& candidate : candidates)
            candidate.resize(rowLength + 1);
        const int level = fast ? 1 : 9;
        DeflateStream plain(level, Z_DEFAULT_STRATEGY, capacity);
        DeflateStream filtered(level, Z_FILTERED, capacity);
        if (!plain.ready() || !filtered.ready())
            return;

        for (uint32_t y = 0; y < height; ++y) {
            const uint8_t* row = pixels + size_t(y) * rowLength;
            const uint8_t* prev = y > 0 ? row - rowLength : nullptr;
            const uint8_t zero = 0;
            plain.add(&zero, 1, Z_NO_FLUSH);
            plain.add(row, rowLength, Z_NO_FLUSH);

            std::copy(row, row + rowLength, candidates[0].begin() + 1);
            uint8_t* sub = candidates[1].data() + 1;
            // Differences wrap modulo 256, which the decoder's addition undoes: 10 - 20 is stored
            // as 246 and costs 10.
            for (size_t i = 0; i < rowLength; ++i)
                sub[i] = uint8_t(row[i] - (i >= kFilterDistance ? row[i - kFilterDistance] : 0));
            int filterCount = 2;
            // The first row has nothing above it, so only types 0 and 1 compete there.
            if (prev) {
                uint8_t* up = candidates[2].data() + 1;
                uint8_t* average = candidates[3].data() + 1;
                uint8_t* paethRow = candidates[4].data() + 1;
                for (size_t i = 0; i < rowLength; ++i) {
                    const int left = i >= kFilterDistance ? row[i - kFilterDistance] : 0;
                    const int upLeft = i >= kFilterDistance ? prev[i - kFilterDistance] : 0;
                    up[i] = uint8_t(row[i] - prev[i]);
                    average[i] = uint8_t(row[i] - ((left + prev[i]) >> 1));
                    paethRow[i] = uint8_t(row[i] - paethPredictor(left, prev[i], upLeft));
                }
                filterCount = 5;
            }
            int best = 0;
            uint64_t bestCost = rowCost(candidates[0].data() + 1, rowLength, UINT64_MAX);
            for (int f = 1; f < filterCount; ++f) {
                const uint64_t cost = rowCost(candidates[size_t(f)].data() + 1, rowLength, bestCost);
                // A tie keeps the lower filter type.
                if (cost < bestCost) {
                    best = f;
                    bestCost = cost;
                }
            }
            candidates[size_t(best)][0] = uint8_t(best);
            filtered.add(candidates[size_t(best)].data(), rowLength + 1, Z_NO_FLUSH);
        }
        // Sizes are comparable only once both streams have flushed their pending output and
        // trailer.
        plain.add(nullptr, 0, Z_FINISH);
        filtered.add(nullptr, 0, Z_FINISH);

        DeflateStream& chosen = filtered.size() < plain.size() ? filtered : plain;
        uint8_t* data = chosen.data();
        const size_t size = chosen.size();
        // Must precede the chunk writing, since the first IDAT checksum includes these header
        // bytes.
        tightenZlibHeader(data, size, total);

        // Every chunk adds 12 bytes of length, type and checksum; the 64 covers the signature,
        // IHDR, IEND and a last partial IDAT.
        out.reserve(size + 64 + size / kMaxIdatBytes * 12);
        out.insert(out.end(), kSignature.begin(), kSignature.end());
        std::vector<uint8_t> ihdr;
        putBe32(ihdr, width);
        putBe32(ihdr, height);
        // Eight bits per channel, colour type 6 (RGBA), standard compression and filtering, no
        // interlacing.
        ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
        writeChunk(out, "IHDR", ihdr.data(), ihdr.size());
        for (size_t at = 0; at < size; at += kMaxIdatBytes)
            writeChunk(out, "IDAT", data + at, std::min(kMaxIdatBytes, size - at));
        writeChunk(out, "IEND", nullptr, 0);
    } catch (const std::bad_alloc&) {
        out.clear();
    }
}

// When encoding fails, nothing is written and the stream's state doesn't show it.
void encodePng(std::ostream& out, uint32_t width, uint32_t height, int channels, const uint8_t* pixels, bool fast)
{
    std::vector<uint8_t> bytes;
    encodePng(bytes, width, height, channels, pixels, fast);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
