/*
 * Creates, binds, fills and deletes one GL buffer name. write() uploads into whatever buffer is
 * bound to the target of its type, so bind() must come before it, and unbind() sets that target
 * back to no buffer.
 */
#include "framework/graphics/HardwareBuffer.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/gl/GlFunctions.h"

namespace {

GLenum glTarget(HardwareBuffer::Type type)
{
    return type == HardwareBuffer::IndexBuffer ? GL_ELEMENT_ARRAY_BUFFER : GL_ARRAY_BUFFER;
}

GLenum glUsage(HardwareBuffer::UsagePattern usage)
{
    switch (usage) {
    case HardwareBuffer::StreamDraw:
        return GL_STREAM_DRAW;
    case HardwareBuffer::StaticDraw:
        return GL_STATIC_DRAW;
    default:
        return GL_DYNAMIC_DRAW;
    }
}

} // namespace

HardwareBuffer::HardwareBuffer(Type type) : m_type(type)
{
    GLuint id = 0;
    g_gl.glGenBuffers(1, &id);
    m_id = id;
    if (m_id == 0)
        g_logger.fatal("Unable to create hardware buffer.");
}

HardwareBuffer::~HardwareBuffer()
{
    // Deleting needs a live GL context, so a buffer that outlives the graphics device makes no GL
    // call here.
    if (g_graphics.isInitialized() && m_id != 0) {
        const GLuint id = m_id;
        g_gl.glDeleteBuffers(1, &id);
    }
}

void HardwareBuffer::bind()
{
    g_gl.glBindBuffer(glTarget(m_type), m_id);
}

void HardwareBuffer::unbind(Type type)
{
    g_gl.glBindBuffer(glTarget(type), 0);
}

void HardwareBuffer::write(const void* data, size_t size, UsagePattern usage)
{
    g_gl.glBufferData(glTarget(m_type), static_cast<GLsizeiptr>(size), data, glUsage(usage));
}
