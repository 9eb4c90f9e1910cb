#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <vector>

/// Every frame of a PNG or animated PNG, composed onto the canvas as 8-bit RGBA.
struct ApngFrames
{
    /// (frameCount + 1) slots of width x height x 4 bytes when the file has an acTL chunk, else one.
    std::vector<uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    /// 1 when the first frame control came before any image data: slot 0 then stays empty.
    uint32_t firstSlot = 0;
    uint32_t frameControls = 0;
    uint8_t bpp = 4;
    uint8_t colourType = 6;
    uint32_t frameCount = 1;
    uint32_t playCount = 0;
    /// One delay in milliseconds per frame control; a single 0 without acTL.
    std::vector<uint16_t> delays;

    std::size_t slotBytes() const { return std::size_t(width) * height * 4; }
    uint32_t slotCount() const { return slotBytes() ? uint32_t(pixels.size() / slotBytes()) : 0; }
    const uint8_t* slot(uint32_t index) const { return pixels.data() + slotBytes() * index; }
    /// The slot a still picture comes from: the default image (or the plain picture) in slot 0, else the
    /// first animation frame.
    uint32_t stillSlot() const { return firstSlot < slotCount() ? firstSlot : 0; }
};

/// The memory one decode may take, every buffer it makes counted (frame slots, inflated rows, the
/// inflater's own state, delays) together with a cost per frame: a file can ask for any size.
constexpr std::size_t kApngDefaultMaxBytes = std::size_t(512) << 20;
/// Canvas dimensions beyond this are refused whatever the byte limit.
constexpr uint32_t kApngMaxDimension = 32768;
/// Animations announcing more frames are refused: each frame becomes a picture and a device texture.
constexpr uint32_t kApngMaxFrames = 4096;
/// What each announced frame is counted at beyond its slot: its picture, its texture and their
/// bookkeeping, which a tiny canvas would otherwise let a file multiply for free.
constexpr std::size_t kApngFrameCostBytes = 4096;

/// Decodes a PNG or APNG file. 0 on success, -1 when the file is not a PNG or asks for more than
/// the decoder accepts (sizes, memory beyond `maxBytes`, regions outside the canvas, more frames than
/// announced or allowed, a second acTL, truncated chunks, colour type and depth pairs the format does
/// not know); `frames` is then left empty. Interlaced files decode like the others.
int decodeApng(const uint8_t* data, std::size_t size, ApngFrames& frames, std::size_t maxBytes = kApngDefaultMaxBytes);
/// Reads the rest of the stream and decodes it.
int decodeApng(std::istream& in, ApngFrames& frames);
/// Frees the buffers of a decode.
void releaseApngFrames(ApngFrames& frames);

/// Writes an RGBA picture (width x height x 4 bytes, rows top first) as a PNG file; `fast` picks
/// compression level 1 instead of 9. Writes nothing when the buffers can't be had.
void encodePng(std::ostream& out, uint32_t width, uint32_t height, int channels, const uint8_t* pixels,
               bool fast = false);
/// The same, into a byte buffer (replacing its contents).
void encodePng(std::vector<uint8_t>& out, uint32_t width, uint32_t height, int channels, const uint8_t* pixels,
               bool fast = false);
