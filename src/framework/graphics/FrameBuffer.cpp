/*
 * Redirects the painter into a texture and back. `resize` must come first, since it makes and
 * attaches the texture; then `bind` and `release` enclose the drawing. The static `s_bound`
 * mirrors GL's current binding for all instances.
 */
#include "framework/graphics/FrameBuffer.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"

FrameBuffer::FrameBuffer()
{
    g_gl.glGenFramebuffers(1, &m_fbo);
    if (m_fbo == 0)
        g_logger.fatal("Unable to create framebuffer object.");
}

FrameBuffer::~FrameBuffer()
{
    if (g_graphics.isInitialized() && m_fbo != 0) {
        // GL falls back to framebuffer 0 when the bound one is deleted, so the mirror follows.
        if (s_bound == m_fbo)
            s_bound = 0;
        g_gl.glDeleteFramebuffers(1, &m_fbo);
    }
}

void FrameBuffer::bindName(uint32_t name)
{
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, name);
    s_bound = name;
}

void FrameBuffer::resize(const Size& size)
{
    if (m_texture && m_texture->getSize() == size)
        return;
    m_texture = std::make_shared<Texture>(size);
    m_texture->setSmooth(m_smooth);
    m_texture->setUpsideDown(true);

    // Attaching needs this framebuffer bound; the earlier target is put back afterwards, so a
    // resize does not redirect drawing.
    const uint32_t previous = s_bound;
    bindName(m_fbo);
    g_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_texture->getId(), 0);
    if (g_gl.glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        g_logger.fatal("Unable to setup framebuffer object");
    bindName(previous);
}

void FrameBuffer::bind()
{
    // Nothing is attached before the first resize: drawing stays where it was.
    if (!m_texture || !g_painter)
        return;
    g_painter->saveAndResetState();
    // With B bound inside A, B remembers A and A remembers 0, so releases must run in reverse
    // order.
    m_previous = s_bound;
    bindName(m_fbo);
    g_painter->setResolution(m_texture->getSize());
    m_bound = true;
}

void FrameBuffer::release()
{
    // After a `bind` that returned early, there is no saved painter state to restore.
    if (!m_bound)
        return;
    // Must precede the switch, or batched drawing would land in the previous target.
    Painter::flushBatch();
    bindName(m_previous);
    g_painter->restoreSavedState();
    m_bound = false;
}

void FrameBuffer::draw(const Rect& dest, const Rect& src)
{
    if (g_painter && m_texture)
        g_painter->drawTexturedRect(dest, m_texture, src);
}

void FrameBuffer::draw(const Rect& dest)
{
    if (m_texture)
        draw(dest, Rect(Point(0, 0), m_texture->getSize()));
}

Size FrameBuffer::getSize() const
{
    return m_texture ? m_texture->getSize() : Size();
}
