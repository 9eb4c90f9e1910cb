#include "framework/graphics/Graphics.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/graphics/AtlasManager.h"
#include "framework/graphics/Batcher.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/FrameBufferManager.h"
#include "framework/graphics/GlStartup.h"
#include "framework/graphics/PainterOGL2.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/TextureManager.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <stdexcept>
#include <utility>

Graphics g_graphics;

namespace {

std::string glString(GLenum name)
{
    const GLubyte* text = g_gl.glGetString ? g_gl.glGetString(name) : nullptr;
    return text ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

} // namespace

void Graphics::init()
{
    // The flavour judges the driver first: one too old for the client also lacks the entry points
    // checked below, and the user must learn that it is too old.
    startGlFlavour();
    // The window's context fills the entry points; without them every GL call would jump to null.
    if (!g_gl.glGetString || !g_gl.glCreateProgram)
        g_logger.fatal("Unable to initialize graphics: the GL entry points are not loaded.");
    g_painter = new PainterOGL2;
    g_painter->bind();

    g_gl.glEnable(GL_BLEND);

    GLint maxTextureSize = 0;
    g_gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    if (m_maxTextureSize == -1 || m_maxTextureSize > maxTextureSize)
        m_maxTextureSize = maxTextureSize;
    GLint alphaBits = 0;
    g_gl.glGetIntegerv(GL_ALPHA_BITS, &alphaBits);
    m_alphaBits = alphaBits;

    m_initialized = true;
    // The texture manager, frame buffers, atlases and batcher start here, in that order.
    g_textures.init();
    PainterShaderProgram::setTextureSource([](const std::string& file) { return g_textures.getTexture(file); });
    g_framebuffers.init();
    g_atlases.init();
    g_batcher.init();
    Painter::setBatch(&g_batcher);
}

void Graphics::terminate()
{
    // The fonts are dropped, then the batcher, atlases, frame buffers and texture manager stop, here.
    g_fonts.terminate();
    if (Painter::getBatch() == &g_batcher)
        Painter::setBatch(nullptr);
    g_batcher.terminate();
    g_atlases.terminate();
    g_framebuffers.terminate();
    PainterShaderProgram::setTextureSource(nullptr);
    g_textures.terminate();
    if (g_painter) {
        g_painter->unbind();
        // Cleared first: the painter's own programs and textures tell `g_painter` they die.
        Painter* painter = std::exchange(g_painter, nullptr);
        delete painter;
    }
    m_pendingScreenshots.clear();
    m_initialized = false;
}

void Graphics::resize(const Size& size)
{
    m_viewportSize = size;
    if (g_painter)
        g_painter->setResolution(size);
}

Size Graphics::getWindowSize() const
{
    return m_windowSizeSource ? m_windowSizeSource() : m_viewportSize;
}

void Graphics::screenshot(const std::string& fileName)
{
    // Without a device there is no frame to read.
    if (m_initialized)
        m_pendingScreenshots.push_back(fileName);
}

void Graphics::captureScreenshots()
{
    if (m_pendingScreenshots.empty())
        return;
    std::vector<std::string> files = std::exchange(m_pendingScreenshots, {});
    const Size size = getWindowSize();
    if (!m_initialized || size.width() <= 0 || size.height() <= 0)
        return;
    const int width = size.width(), height = size.height();
    auto pixels = std::make_shared<std::vector<uint8_t>>(static_cast<size_t>(width) * height * 4, 0);
    g_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels->data());

    g_asyncDispatcher.dispatch([width, height, pixels, files = std::move(files), writer = m_screenshotWriter] {
        // GL rows start at the bottom; the picture starts at the top.
        const size_t row = static_cast<size_t>(width) * 4;
        for (int i = 0; i < height / 2; ++i)
            std::swap_ranges(pixels->begin() + static_cast<ptrdiff_t>(row * i),
                             pixels->begin() + static_cast<ptrdiff_t>(row * (i + 1)),
                             pixels->begin() + static_cast<ptrdiff_t>(row * (height - 1 - i)));
        for (const std::string& fileName : files) {
            try {
                if (!writer)
                    throw std::runtime_error("no PNG encoder in this build, '" + fileName + "' not written");
                writer(fileName, Size(width, height), *pixels);
            } catch (const std::exception& e) {
                g_logger.error("Graphics::screenshot: {}", e.what());
            }
        }
    });
}

std::string Graphics::getVendor() const
{
    return glString(GL_VENDOR);
}
std::string Graphics::getRenderer() const
{
    return glString(GL_RENDERER);
}
std::string Graphics::getVersion() const
{
    return glString(GL_VERSION);
}

void Graphics::beginFrame()
{
    m_drawCalls = 0;
    m_textureBinds = 0;
    m_vboUploads = 0;
    m_batches = 0;
    m_quads = 0;
}

void Graphics::endFrame()
{
    m_totalDrawCalls += m_drawCalls;
    ++m_countedFrames;
}

void Graphics::updateAverageDrawCalls()
{
    m_averageDrawCalls = m_countedFrames > 0 ? float(double(m_totalDrawCalls) / m_countedFrames) : 0.0f;
    m_totalDrawCalls = 0;
    m_countedFrames = 0;
}
