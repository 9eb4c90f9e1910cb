#include "framework/graphics/Texture.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/util/rect.h"

#include <algorithm>

namespace {

int nextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result <<= 1;
    return value == 0 ? 0 : result;
}

} // namespace

Texture::Texture() = default;

Texture::Texture(const Size& size)
{
    if (!setupSize(size))
        return;
    createId();
    bind();
    setupPixels(0, m_glSize, nullptr, 4);
    setupWrap();
    setupFilters();
}

Texture::~Texture()
{
    if (g_painter)
        g_painter->forgetTexture(this);
    if (g_graphics.isInitialized() && m_id != 0) {
        const GLuint id = m_id;
        g_gl.glDeleteTextures(1, &id);
    }
}

void Texture::createId()
{
    GLuint id = 0;
    g_gl.glGenTextures(1, &id);
    m_id = id;
}

void Texture::bind()
{
    if (g_painter)
        g_painter->setTexture(this);
    g_gl.glBindTexture(GL_TEXTURE_2D, getId());
    g_graphics.addTextureBind();
}

void Texture::copyFromScreen(const Rect& screenRect)
{
    bind();
    g_gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screenRect.left(), screenRect.top(), screenRect.width(),
                             screenRect.height());
}

bool Texture::buildHardwareMipmaps()
{
    bind();
    if (!m_hasMipmaps) {
        m_hasMipmaps = true;
        setupFilters();
    }
    g_gl.glGenerateMipmap(GL_TEXTURE_2D);
    return true;
}

void Texture::setSmooth(bool smooth)
{
    if (smooth == m_smooth)
        return;
    m_smooth = smooth;
    bind();
    setupFilters();
}

void Texture::setRepeat(bool repeat)
{
    if (repeat == m_repeat)
        return;
    m_repeat = repeat;
    bind();
    setupWrap();
}

void Texture::setUpsideDown(bool upsideDown)
{
    if (upsideDown == m_upsideDown)
        return;
    m_upsideDown = upsideDown;
    setupTransformMatrix();
}

bool Texture::setupSize(const Size& size, bool powerOfTwo)
{
    const Size glSize = powerOfTwo ? Size(nextPowerOfTwo(size.width()), nextPowerOfTwo(size.height())) : size;
    const int maxSize = g_graphics.getMaxTextureSize();
    if (std::max(glSize.width(), glSize.height()) > maxSize) {
        g_logger.error("loading texture with size {}x{} failed, the maximum size allowed by the graphics card is "
                       "{}x{},to prevent crashes the texture will be displayed as a blank texture",
                       size.width(), size.height(), maxSize, maxSize);
        return false;
    }
    m_size = size;
    m_glSize = glSize;
    setupTransformMatrix();
    return true;
}

void Texture::setupTransformMatrix()
{
    const float width = float(m_glSize.width()), height = float(m_glSize.height());
    if (m_upsideDown)
        m_transformMatrix = Matrix3(1.0f / width, 0, 0, 0, -1.0f / height, 0, 0, float(m_size.height()) / height, 1);
    else
        m_transformMatrix = Matrix3(1.0f / width, 0, 0, 0, 1.0f / height, 0, 0, 0, 1);
}

void Texture::setupWrap()
{
    const GLint mode = m_repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mode);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mode);
}

void Texture::setupFilters()
{
    const GLint mag = m_smooth ? GL_LINEAR : GL_NEAREST;
    GLint min = mag;
    if (m_hasMipmaps)
        min = m_smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
}

void Texture::setupPixels(int level, const Size& size, const uint8_t* pixels, int bytesPerPixel)
{
    GLenum format = GL_RGBA;
    switch (bytesPerPixel) {
    case 1:
        format = GL_LUMINANCE;
        break;
    case 2:
        format = GL_LUMINANCE_ALPHA;
        break;
    case 3:
        format = GL_RGB;
        break;
    default:
        break;
    }
    // ES 2 wants the internal format to equal the source format.
    g_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_gl.glTexImage2D(GL_TEXTURE_2D, level, static_cast<GLint>(format), size.width(), size.height(), 0, format,
                      GL_UNSIGNED_BYTE, pixels);
}
