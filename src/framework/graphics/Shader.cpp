/*
 * Wraps a GL shader object from creation to deletion and compiles text or a file into it. Both
 * routes end in compileSourceCode, which reports only success or failure; the reason is fetched
 * separately through log.
 */
#include "framework/graphics/Shader.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/ShaderHeader.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/resources/ResourceManager.h"

#include <algorithm>
#include <exception>

Shader::Shader(ShaderType type) : m_shaderType(type)
{
    switch (type) {
    case Vertex:
        m_shaderId = g_gl.glCreateShader(GL_VERTEX_SHADER);
        break;
    case Fragment:
        m_shaderId = g_gl.glCreateShader(GL_FRAGMENT_SHADER);
        break;
    }
    if (m_shaderId == 0)
        g_logger.fatal("Unable to create GL shader.");
}

Shader::~Shader()
{
    // Makes no GL call once graphics is no longer initialized. A shader still attached to a
    // program is only marked here, and GL frees it when it is detached.
    if (g_graphics.isInitialized() && m_shaderId != 0)
        g_gl.glDeleteShader(m_shaderId);
}

bool Shader::compileSourceCode(const std::string& sourceCode)
{
    std::string code(shaderHeader(m_shaderType == Fragment));
    code += sourceCode;
    const char* text = code.c_str();
    // The null length array makes GL read up to the terminating zero. GL copies the text, so the
    // local string may go afterwards.
    g_gl.glShaderSource(m_shaderId, 1, &text, nullptr);
    g_gl.glCompileShader(m_shaderId);
    GLint status = GL_FALSE;
    g_gl.glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::compileSourceFile(const std::string& sourceFile)
{
    std::string source;
    try {
        source = g_resources.readFileContents(sourceFile);
    } catch (const std::exception& e) {
        // Nothing was compiled in this case, so the reason is in this message and log() has none
        // to give.
        g_logger.error("unable to load shader source form file '{}': {}", sourceFile, e.what());
        return false;
    }
    return compileSourceCode(source);
}

std::string Shader::log()
{
    GLint length = 0;
    g_gl.glGetShaderiv(m_shaderId, GL_INFO_LOG_LENGTH, &length);
    // GL's length counts the terminating zero, so 1 means an empty log. For 20 characters it
    // reports 21, and the resize below trims the buffer back to 20.
    if (length <= 1)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    g_gl.glGetShaderInfoLog(m_shaderId, length, &written, text.data());
    text.resize(static_cast<size_t>(std::min<GLint>(written, length - 1)));
    return text;
}
