#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

/// An OpenGL ES 2 context of its own with an offscreen surface (Mesa's software rasteriser, no X
/// server), current on the constructing thread, with the client's GL entry-point table filled from it.
/// GL tests and benchmarks draw into it and read pixels back.
class OffscreenGl
{
public:
    using Pixel = std::array<uint8_t, 4>;

    OffscreenGl(int width, int height);
    ~OffscreenGl();
    OffscreenGl(const OffscreenGl&) = delete;
    OffscreenGl& operator=(const OffscreenGl&) = delete;

    int width() const { return m_width; }
    int height() const { return m_height; }

    /// The pixel at (x, y) counted from the top-left corner, as the painter addresses the screen.
    Pixel pixel(int x, int y) const;
    /// The whole surface as RGBA rows, top row first.
    std::vector<uint8_t> pixels() const;
    /// Waits until the GL has finished every command issued so far.
    void finish() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
    int m_width;
    int m_height;
};
