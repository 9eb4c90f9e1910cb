#pragma once

#include "framework/graphics/declarations.h"
#include "framework/util/rect.h"

#include <cstdint>
#include <memory>

/// An off-screen render target: a GL framebuffer object with one colour texture. Bind it, draw with
/// the painter as usual, release it, and draw its texture later. Binds nest: each one remembers the
/// framebuffer bound before it.
class FrameBuffer
{
public:
    /// Makes the GL name; a failure is fatal.
    FrameBuffer();
    virtual ~FrameBuffer();
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

    /// A new texture of `size` attached, unless the current one has that size already.
    void resize(const Size& size);
    /// Directs drawing here with a fresh painter state covering the texture.
    void bind();
    /// Draws what is batched, directs drawing back to the previous target and restores the painter.
    void release();
    void draw(const Rect& dest, const Rect& src);
    /// The whole texture, its top row at the top.
    void draw(const Rect& dest);

    /// Takes effect at the next `resize` that makes a texture.
    void setSmooth(bool smooth) { m_smooth = smooth; }
    bool isSmooth() const { return m_smooth; }
    Size getSize() const;
    const TexturePtr& getTexture() const { return m_texture; }
    uint32_t getId() const { return m_fbo; }

    /// The framebuffer name bound now, 0 for the window's.
    static uint32_t boundFrameBuffer() { return s_bound; }

private:
    void bindName(uint32_t name);

    TexturePtr m_texture;
    uint32_t m_fbo = 0;
    uint32_t m_previous = 0;
    bool m_smooth = true;
    bool m_bound = false;

    inline static uint32_t s_bound = 0;
};

using FrameBufferPtr = std::shared_ptr<FrameBuffer>;
