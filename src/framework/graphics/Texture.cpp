/*
 * Creates, fills and configures a GL texture, either at once or when its name is first asked for.
 * Pictures go through setupFromImage, which settles the size, makes a name if there is none,
 * widens the pixels to RGBA, uploads them and sets wrap and filters. A deferred texture reaches
 * the same path from getId through realise. The GL calls act on the texture currently bound, so
 * bind comes before setupPixels, setupWrap and setupFilters. Smooth and repeat flags changed while
 * deferred are only stored and take effect with the upload.
 */
#include "framework/graphics/Texture.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/image/Image.h"
#include "framework/util/rect.h"

#include <algorithm>
#include <vector>

namespace {

// Doubles 1 until it reaches the value: 5 gives 8, and 8 stays 8. Zero stays 0, where the loop
// alone would give 1.
int nextPowerOfTwo(int value)
{
    int result = 1;
    while (result < value)
        result <<= 1;
    return value == 0 ? 0 : result;
}

/// Grey (1), grey + alpha (2) or RGB (3) pixels as RGBA.
std::vector<uint8_t> expandToRgba(const uint8_t* pixels, std::size_t count, int bytesPerPixel)
{
    std::vector<uint8_t> rgba(count * 4);
    uint8_t* out = rgba.data();
    for (std::size_t i = 0; i < count; ++i, out += 4, pixels += bytesPerPixel) {
        switch (bytesPerPixel) {
        case 1:
            out[0] = out[1] = out[2] = pixels[0];
            out[3] = 255;
            break;
        case 2:
            out[0] = out[1] = out[2] = pixels[0];
            out[3] = pixels[1];
            break;
        default:
            out[0] = pixels[0];
            out[1] = pixels[1];
            out[2] = pixels[2];
            out[3] = 255;
            break;
        }
    }
    return rgba;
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
    // GL's default minification filter reads mipmaps, and a texture with level 0 alone is
    // incomplete under it, so the filters must be set even for a blank texture.
    setupFilters();
}

Texture::Texture(const Size& size, Loader loader, bool buildMipmaps)
{
    // The size is checked and stored now, so the getters and the matrix answer before the picture
    // is loaded. A refused size drops the loader too, which leaves isReady false.
    if (!setupSize(size, buildMipmaps))
        return;
    m_deferredLoader = std::move(loader);
    m_loaderMipmaps = buildMipmaps;
}

Texture::Texture(const std::shared_ptr<Image>& image, bool buildMipmaps)
{
    createId();
    if (image)
        setupFromImage(image, buildMipmaps);
}

Texture::~Texture()
{
    // bind hands the painter a raw pointer to this object, so the painter has to let go of it
    // before the memory is freed.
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

uint32_t Texture::getId()
{
    if (m_deferredLoader)
        realise();
    return m_id;
}

void Texture::realise()
{
    // Moved out first: the loader runs once, also when it yields nothing or re-enters.
    Loader loader = std::move(m_deferredLoader);
    // A moved-from std::function is in an unspecified state, and getId tests this member to decide
    // whether to realise, so it is emptied explicitly.
    m_deferredLoader = nullptr;
    std::shared_ptr<Image> image = loader();
    if (!image)
        return;
    createId();
    setupFromImage(image, m_loaderMipmaps);
}

void Texture::bind()
{
    if (g_painter)
        g_painter->setTexture(this);
    // For a deferred texture getId loads and uploads the picture here, with a nested bind of its
    // own; this call then binds the name just made.
    g_gl.glBindTexture(GL_TEXTURE_2D, getId());
    g_graphics.addTextureBind();
}

void Texture::copyFromScreen(const Rect& screenRect)
{
    bind();
    // Writes into level 0 from its origin without allocating, so the storage must exist already
    // and be at least as large as the rectangle.
    g_gl.glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, screenRect.left(), screenRect.top(), screenRect.width(),
                             screenRect.height());
}

bool Texture::buildHardwareMipmaps()
{
    bind();
    // The filters change only the first time. Later calls just rebuild the smaller levels from the
    // present level 0.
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
    if (m_deferredLoader)
        return;
    bind();
    setupFilters();
}

void Texture::setRepeat(bool repeat)
{
    if (repeat == m_repeat)
        return;
    m_repeat = repeat;
    if (m_deferredLoader)
        return;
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
    // The limit applies to the enlarged size: with mipmaps, a picture 1100 wide needs a device
    // that allows 2048.
    if (std::max(glSize.width(), glSize.height()) > maxSize) {
        g_logger.error("loading texture with size {}x{} failed, the maximum size allowed by the graphics card is "
                       "{}x{},to prevent crashes the texture will be displayed as a blank texture",
                       size.width(), size.height(), maxSize, maxSize);
        return false;
    }
    // The members change only after the check, so a refused size leaves the previous size and
    // matrix in agreement.
    m_size = size;
    m_glSize = glSize;
    setupTransformMatrix();
    return true;
}

void Texture::setupTransformMatrix()
{
    const float width = float(m_glSize.width()), height = float(m_glSize.height());
    // Division is by the allocated size, not the picture's: 48 rows in 64 end at 0.75. Upside
    // down, y becomes (48 - y) / 64, so row 0 maps to 0.75 and row 48 to 0.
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
    // Mipmap filters need the whole chain of levels, so they are chosen only when the flag says it
    // exists. Magnification has no mipmap modes.
    if (m_hasMipmaps)
        min = m_smooth ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
    g_gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
}

bool Texture::setupFromImage(const std::shared_ptr<Image>& image, bool buildMipmaps)
{
    if (!image || !setupSize(image->getSize(), buildMipmaps))
        return false;
    // An upload into a deferred or blank texture realises it with this picture.
    m_deferredLoader = nullptr;
    if (m_id == 0)
        createId();

    std::shared_ptr<Image> working = image;
    if (image->getBpp() != 4) {
        // The pixel operations below (paste, mipmaps) work on RGBA only.
        const auto& source = image->getPixels();
        // The pixel count is bytes divided by bytes per pixel: 12 bytes of RGB are 4 pixels and
        // become 16 bytes. The lower bound of 1 keeps a zero depth from dividing by zero.
        const std::vector<uint8_t> rgba =
            expandToRgba(source.data(), source.size() / std::size_t(std::max(image->getBpp(), 1)), image->getBpp());
        working = std::make_shared<Image>(image->getSize(), 4, rgba.data());
    }
    // Differs only after power-of-two enlargement: a 48 x 20 picture moves onto a 64 x 32 canvas,
    // the size the matrix already divides by.
    if (m_glSize != m_size) {
        auto enlarged = std::make_shared<Image>(m_glSize, 4);
        enlarged->paste(working);
        working = std::move(enlarged);
    }

    // The loader is cleared and a name exists by now, so getId inside bind returns at once instead
    // of starting realise again.
    bind();
    setupPixels(0, working->getSize(), working->getPixelData(), working->getBpp());
    if (buildMipmaps) {
        // nextMipmap reduces the working image in place, so level 0 has to be uploaded before this
        // loop starts.
        for (int level = 1; working->nextMipmap(); ++level)
            setupPixels(level, working->getSize(), working->getPixelData(), working->getBpp());
        m_hasMipmaps = true;
    }
    setupWrap();
    setupFilters();
    return true;
}

void Texture::setupPixels(int level, const Size& size, const uint8_t* pixels, int bytesPerPixel)
{
    // ES 2 wants the internal format to equal the source format, and textures are RGBA: grey and RGB
    // pictures are widened here.
    std::vector<uint8_t> widened;
    // Null pixels skip the widening and reach glTexImage2D as they are, which allocates the level
    // without filling it.
    if (pixels && bytesPerPixel >= 1 && bytesPerPixel <= 3) {
        widened =
            expandToRgba(pixels, std::size_t(std::max(size.width(), 0)) * std::max(size.height(), 0), bytesPerPixel);
        pixels = widened.data();
    }
    g_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_gl.glTexImage2D(GL_TEXTURE_2D, level, GL_RGBA, size.width(), size.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}
