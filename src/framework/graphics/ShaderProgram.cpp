/*
 * Collects compiled shaders, links them on demand and tracks which program is current to avoid
 * needless glUseProgram calls. Adding a shader clears the linked state, and the next bind links
 * again through the virtual link, so a subclass can add its own setup. The current program is one
 * static value shared by all instances; it holds only while program switches go through bind and
 * release.
 */
#include "framework/graphics/ShaderProgram.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Matrix3.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/util/color.h"

#include <algorithm>

ShaderProgram::ShaderProgram()
{
    // GL ignores uploads to location -1, so an index that was never bound has no effect, whereas 0
    // could be a real uniform.
    m_uniformLocations.fill(-1);
    m_programId = g_gl.glCreateProgram();
    if (m_programId == 0)
        g_logger.fatal("Unable to create GL shader program.");
}

ShaderProgram::~ShaderProgram()
{
    // GL recycles names: a later program could get this one and would then never be made current.
    if (s_currentProgram == m_programId)
        s_currentProgram = 0;
    if (g_graphics.isInitialized() && m_programId != 0)
        g_gl.glDeleteProgram(m_programId);
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    g_gl.glAttachShader(m_programId, shader->getShaderId());
    m_shaders.push_back(shader);
    // Forces a relink even if the program is current, since GL uses an added shader only after
    // linking.
    m_linked = false;
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(Shader::ShaderType type, const std::string& sourceCode)
{
    auto shader = std::make_shared<Shader>(type);
    // A shader that fails to compile is dropped before it is attached, so the program keeps its
    // earlier shaders and linked state.
    if (!shader->compileSourceCode(sourceCode)) {
        g_logger.error("failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(Shader::ShaderType type, const std::string& sourceFile)
{
    auto shader = std::make_shared<Shader>(type);
    if (!shader->compileSourceFile(sourceFile)) {
        g_logger.error("failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::link()
{
    if (m_linked)
        return true;
    g_gl.glLinkProgram(m_programId);
    GLint status = GL_FALSE;
    g_gl.glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    // After a failure this stays false, so each later bind tries to link and logs the warning
    // again.
    m_linked = status != GL_FALSE;
    if (!m_linked)
        g_logger.logTraceback(Fw::LogWarning, log());
    return m_linked;
}

bool ShaderProgram::bind()
{
    // Being current is not enough: a shader may have been added since the last link.
    if (s_currentProgram == m_programId && m_linked)
        return true;
    if (!m_linked && !link())
        return false;
    // Checked again after linking, because an overriding link may have released the current
    // program, as PainterShaderProgram's does.
    if (s_currentProgram != m_programId) {
        g_gl.glUseProgram(m_programId);
        s_currentProgram = m_programId;
    }
    return true;
}

// Clears whichever program is current, not a particular one; with none current it makes no GL
// call.
void ShaderProgram::release()
{
    if (s_currentProgram != 0) {
        g_gl.glUseProgram(0);
        s_currentProgram = 0;
    }
}

std::string ShaderProgram::log()
{
    GLint length = 0;
    g_gl.glGetProgramiv(m_programId, GL_INFO_LOG_LENGTH, &length);
    // The reported length includes the terminating zero, so a log without text has length 0 or 1.
    if (length <= 1)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    g_gl.glGetProgramInfoLog(m_programId, length, &written, text.data());
    text.resize(static_cast<size_t>(std::min<GLint>(written, length - 1)));
    return text;
}

void ShaderProgram::bindAttributeLocation(int location, const char* name)
{
    g_gl.glBindAttribLocation(m_programId, static_cast<GLuint>(location), name);
}

void ShaderProgram::bindUniformLocation(int index, const char* name)
{
    // Needs a linked program, and a relink may move locations, so the table has to be filled again
    // after it. The index must lie within 0 to 29, as the array access does not check it.
    m_uniformLocations[index] = g_gl.glGetUniformLocation(m_programId, name);
}

void ShaderProgram::setUniformValue(int index, int value)
{
    g_gl.glUniform1i(m_uniformLocations[index], value);
}

void ShaderProgram::setUniformValue(int index, float value)
{
    g_gl.glUniform1f(m_uniformLocations[index], value);
}

void ShaderProgram::setUniformValue(int index, float x, float y)
{
    g_gl.glUniform2f(m_uniformLocations[index], x, y);
}

void ShaderProgram::setUniformValue(int index, const Color& color)
{
    g_gl.glUniform4f(m_uniformLocations[index], color.r(), color.g(), color.b(), color.a());
}

void ShaderProgram::setUniformValue(int index, const Matrix3& matrix)
{
    // GL_FALSE means no transposing: GL reads the nine floats column by column.
    g_gl.glUniformMatrix3fv(m_uniformLocations[index], 1, GL_FALSE, matrix.data());
}
