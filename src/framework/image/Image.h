#pragma once

#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/size.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Image;
using ImagePtr = std::shared_ptr<Image>;
struct ApngFrames;

/// A picture in memory: rows from top to bottom, pixels left to right, `bpp` 8-bit channels per
/// pixel (R, G, B, A for four). The pixel operations work on four-channel images only.
class Image
{
public:
    /// Zero-filled pixels; `pixels`, when given, supplies width x height x bpp bytes to copy.
    explicit Image(const Size& size, int bpp = 4, const uint8_t* pixels = nullptr);
    /// Keeps `pixels` as its own buffer, without a copy; a buffer of another length than width x
    /// height x bpp is cut or padded with zeros.
    Image(const Size& size, int bpp, std::vector<uint8_t>&& pixels);

    /// The still picture of a decode: slot 0, or the first animation frame when slot 0 stayed empty.
    /// A plain picture's buffer becomes the image's own; the frames are left released either way.
    static ImagePtr stillOf(ApngFrames& frames);

    /// The still picture of a PNG or APNG file (the name may leave out ".png"); null when the file is
    /// not a PNG, and null with an Error message when it can't be read.
    static ImagePtr loadPNG(const std::string& file);
    /// Writes the picture as an RGBA PNG at the best compression; throws stdext::exception when the
    /// file can't be created or written.
    void savePNG(const std::string& fileName);

    /// Copies every source pixel whose alpha is not 0 to `dest` plus its position, replacing the
    /// destination pixel; pixels that would fall outside this image are dropped.
    void blit(const Point& dest, const ImagePtr& other);
    /// Copies every source pixel, alpha 0 included, to the same position; pixels outside this image
    /// are dropped.
    void paste(const ImagePtr& other);
    /// Pixels equal to `maskColor` become `insideColor`, every other pixel `outsideColor`.
    void overwriteMask(const Color& maskColor, const Color& insideColor = Color::white,
                       const Color& outsideColor = Color::alpha);
    /// Halves the image in place (each dimension above 1); false, unchanged, at 1x1.
    bool nextMipmap();

    std::vector<uint8_t>& getPixels() { return m_pixels; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    uint8_t* getPixelData() { return m_pixels.data(); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getBpp() const { return m_bpp; }

private:
    std::vector<uint8_t> m_pixels;
    Size m_size;
    int m_bpp;
};
