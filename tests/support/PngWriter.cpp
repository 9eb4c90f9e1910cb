/*
 * Builds PNG and animated PNG files chunk by chunk, starting from the eight signature bytes. The
 * chunk methods lay out their fields big-endian and pass them to `chunk`, which adds length and
 * checksum. Chunks land in the order of the calls and nothing checks that order or the values, so
 * a test can also write unusual files.
 */
#include "support/PngWriter.h"

#include <zlib.h>

#include <stdexcept>

PngWriter::PngWriter() : m_bytes{137, 80, 78, 71, 13, 10, 26, 10} {}

void PngWriter::putBe32(Bytes& out, uint32_t value)
{
    // Highest byte first, as PNG requires: 258 becomes 0, 0, 1, 2.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(uint8_t(value >> shift));
}

void PngWriter::putBe16(Bytes& out, uint16_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

PngWriter& PngWriter::chunk(std::string_view type, const Bytes& data)
{
    // The length counts the data alone, while the checksum covers type and data but not the
    // length; that is why those two are joined in `body` first.
    putBe32(m_bytes, uint32_t(data.size()));
    Bytes body(type.begin(), type.end());
    body.insert(body.end(), data.begin(), data.end());
    m_bytes.insert(m_bytes.end(), body.begin(), body.end());
    putBe32(m_bytes, uint32_t(crc32(0, body.data(), uInt(body.size()))));
    return *this;
}

PngWriter& PngWriter::ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace)
{
    Bytes data;
    putBe32(data, width);
    putBe32(data, height);
    // The two zeros are the compression and filter methods, for which PNG defines only 0.
    data.insert(data.end(), {depth, colourType, 0, 0, interlace});
    return chunk("IHDR", data);
}

PngWriter& PngWriter::actl(uint32_t frames, uint32_t plays)
{
    Bytes data;
    putBe32(data, frames);
    putBe32(data, plays);
    return chunk("acTL", data);
}

PngWriter& PngWriter::fctl(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNum,
                           uint16_t delayDen, uint8_t disposeOp, uint8_t blendOp)
{
    Bytes data;
    // `fctl` and `fdat` draw from the same counter, because APNG numbers both chunk types in one
    // sequence. Calling them out of file order would therefore number them wrongly.
    putBe32(data, m_sequence++);
    putBe32(data, width);
    putBe32(data, height);
    putBe32(data, x);
    putBe32(data, y);
    putBe16(data, delayNum);
    putBe16(data, delayDen);
    data.push_back(disposeOp);
    data.push_back(blendOp);
    return chunk("fcTL", data);
}

PngWriter& PngWriter::fdat(const std::vector<Bytes>& rows)
{
    Bytes data;
    putBe32(data, m_sequence++);
    const Bytes deflated = deflateRows(rows);
    data.insert(data.end(), deflated.begin(), deflated.end());
    return chunk("fdAT", data);
}

PngWriter::Bytes PngWriter::deflateRows(const std::vector<Bytes>& rows, uint8_t filter)
{
    Bytes raw;
    for (const Bytes& row : rows) {
        // Each row is preceded by its filter type. The row bytes are not transformed here, so for
        // a filter other than 0 the caller must pass rows already filtered.
        raw.push_back(filter);
        raw.insert(raw.end(), row.begin(), row.end());
    }
    return deflate(raw);
}

PngWriter::Bytes PngWriter::deflate(const Bytes& raw)
{
    // `size` starts as the worst-case bound and `compress2` replaces it with the real length, to
    // which the buffer is then cut.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 6) != Z_OK)
        throw std::runtime_error("deflate failed");
    out.resize(size);
    return out;
}

std::string PngWriter::rgbaFile(int width, int height, const std::function<std::array<uint8_t, 4>(int x, int y)>& paint)
{
    std::vector<Bytes> rows(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Pixels are asked for row by row from the top left, four bytes each, so a row of
            // width 2 has 8 bytes before its filter byte is added.
            const std::array<uint8_t, 4> pixel = paint(x, y);
            rows[size_t(y)].insert(rows[size_t(y)].end(), pixel.begin(), pixel.end());
        }
    PngWriter png;
    // Depth 8 with colour type 6 means RGBA at one byte per channel, matching what `paint`
    // returns.
    png.ihdr(uint32_t(width), uint32_t(height), 8, 6).idat(rows).iend();
    return std::string(png.bytes().begin(), png.bytes().end());
}
