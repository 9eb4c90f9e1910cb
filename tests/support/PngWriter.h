#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

/// Writes PNG and APNG files chunk by chunk, for the tests and benchmarks of the decoder: separate code
/// from the codec, so that one mistake is not made twice. Image data is given as rows of samples already
/// packed for the depth; the writer adds filter byte 0 (or the given filter) and deflates.
class PngWriter
{
public:
    using Bytes = std::vector<uint8_t>;

    PngWriter();

    /// Any chunk, with its length and CRC.
    PngWriter& chunk(std::string_view type, const Bytes& data);
    PngWriter& ihdr(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType, uint8_t interlace = 0);
    PngWriter& plte(const Bytes& rgbTriples) { return chunk("PLTE", rgbTriples); }
    PngWriter& trns(const Bytes& data) { return chunk("tRNS", data); }
    PngWriter& actl(uint32_t frames, uint32_t plays);
    PngWriter& fctl(uint32_t width, uint32_t height, uint32_t x, uint32_t y, uint16_t delayNum, uint16_t delayDen,
                    uint8_t disposeOp, uint8_t blendOp);
    /// Deflated rows, each prefixed with filter type 0.
    PngWriter& idat(const std::vector<Bytes>& rows) { return chunk("IDAT", deflateRows(rows)); }
    PngWriter& fdat(const std::vector<Bytes>& rows);
    PngWriter& iend() { return chunk("IEND", {}); }

    const Bytes& bytes() const { return m_bytes; }

    /// Rows with their filter bytes, deflated as zlib data.
    static Bytes deflateRows(const std::vector<Bytes>& rows, uint8_t filter = 0);
    static Bytes deflate(const Bytes& raw);
    static void putBe32(Bytes& out, uint32_t value);
    /// The bytes of a whole 8-bit RGBA PNG file whose pixels `paint` gives (R, G, B, A).
    static std::string rgbaFile(int width, int height,
                                const std::function<std::array<uint8_t, 4>(int x, int y)>& paint);
    static void putBe16(Bytes& out, uint16_t value);

private:
    Bytes m_bytes;
    uint32_t m_sequence = 0;
};
