/*
 * Builds the game's shader programs and keeps the named ones in a map. Each named build goes
 * through one helper, which files an empty program, adds the shared vertex text and the caller's
 * fragment shader, then links. The item and map variants bind their extra uniforms to the finished
 * program, and a failed build reaches them as null. The two defaults are made once in `init` and
 * held by members besides the map, while `createProgram` works apart from all this state.
 */
#include "client/views/ShaderManager.h"

#include "framework/core/Logger.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/graphics/PainterShaderSources.h"
#include "framework/resources/ResourceManager.h"

#include <fmt/format.h>

ShaderManager g_shaders;

namespace {

std::string vertexText()
{
    return std::string(PainterShaderSources::kTextureMain) + std::string(PainterShaderSources::kPosition);
}

/// The fragment text of both defaults: the painter's textured pixel.
std::string texturedFragmentText()
{
    return std::string(PainterShaderSources::kFragmentMain) + std::string(PainterShaderSources::kTexturePixel);
}

// The item id shares index 10 with the map centre, so a program is given either this set or the
// map set, not both.
void bindItemUniforms(PainterShaderProgram& program)
{
    program.bindUniformLocation(ShaderManager::ITEM_ID_UNIFORM, "u_ItemId");
}

void bindMapUniforms(PainterShaderProgram& program)
{
    program.bindUniformLocation(ShaderManager::MAP_CENTER_COORD_UNIFORM, "u_MapCenterCoord");
    program.bindUniformLocation(ShaderManager::MAP_GLOBAL_COORD_UNIFORM, "u_MapGlobalCoord");
    program.bindUniformLocation(ShaderManager::MAP_ZOOM_UNIFORM, "u_MapZoom");
    program.bindUniformLocation(ShaderManager::MAP_TEXTURE_SIZE_UNIFORM, "u_TextureSize");
}

} // namespace

void ShaderManager::init()
{
    // The defaults are also filed as "Item" and "Map", so `getShader` finds them. Filing another
    // program under such a name replaces the map entry only; the member still holds the default.
    m_defaultItemShader = createFragmentShaderFromCode("Item", texturedFragmentText());
    if (m_defaultItemShader)
        bindItemUniforms(*m_defaultItemShader);
    m_defaultMapShader = createFragmentShaderFromCode("Map", texturedFragmentText());
    ShaderProgram::release();
}

void ShaderManager::terminate()
{
    // Drops the manager's references, which the global would otherwise keep until it is destroyed
    // at program exit. A program someone else still shares lives on.
    m_defaultItemShader.reset();
    m_defaultMapShader.reset();
    m_shaders.clear();
}

PainterShaderProgramPtr ShaderManager::createShader(const std::string& name)
{
    auto program = std::make_shared<PainterShaderProgram>();
    // Filed before anything is compiled, so the name is taken from here on, whatever becomes of
    // the build. A replaced program survives for those who still hold it.
    m_shaders[name] = program;
    return program;
}

template <typename AddFragment>
PainterShaderProgramPtr ShaderManager::buildFragmentShader(const std::string& name, AddFragment&& addFragment,
                                                           const std::string& loadError, const std::string& linkError)
{
    PainterShaderProgramPtr program = createShader(name);
    program->addShaderFromSourceCode(Shader::Vertex, vertexText());
    // The one step that differs between a file and source text, hence passed in as a callable.
    if (!addFragment(*program)) {
        g_logger.error("{}", loadError);
        return nullptr;
    }
    if (!program->link()) {
        g_logger.error("{}", linkError);
        return nullptr;
    }
    m_shaders[name] = program;
    return program;
}

PainterShaderProgramPtr ShaderManager::createFragmentShader(const std::string& name, std::string file)
{
    // Replaced first, because both the lambda, which refers to `file`, and the error messages need
    // the resolved path.
    file = g_resources.guessFilePath(file, "frag");
    return buildFragmentShader(
        name, [&](PainterShaderProgram& program) { return program.addShaderFromSourceFile(Shader::Fragment, file); },
        fmt::format("unable to load fragment shader '{}' from source file '{}'", name, file),
        fmt::format("unable to link shader '{}' from file '{}'", name, file));
}

PainterShaderProgramPtr ShaderManager::createFragmentShaderFromCode(const std::string& name, const std::string& code)
{
    return buildFragmentShader(
        name, [&](PainterShaderProgram& program) { return program.addShaderFromSourceCode(Shader::Fragment, code); },
        fmt::format("unable to load fragment shader '{}'", name), fmt::format("unable to link shader '{}'", name));
}

PainterShaderProgramPtr ShaderManager::createItemShader(const std::string& name, const std::string& file)
{
    PainterShaderProgramPtr program = createFragmentShader(name, file);
    // Uniform locations exist only in a linked program, so the binding waits for a successful
    // build.
    if (program)
        bindItemUniforms(*program);
    return program;
}

PainterShaderProgramPtr ShaderManager::createMapShader(const std::string& name, const std::string& file)
{
    PainterShaderProgramPtr program = createFragmentShader(name, file);
    if (program)
        bindMapUniforms(*program);
    return program;
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name) const
{
    // A lookup through `[]` would file an empty entry under each unknown name.
    const auto it = m_shaders.find(name);
    return it == m_shaders.end() ? nullptr : it->second;
}

PainterShaderProgramPtr ShaderManager::createProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                                     const std::string& textureFile)
{
    auto program = std::make_shared<PainterShaderProgram>();
    program->addShaderFromSourceCode(Shader::Vertex, vertexSource);
    program->addShaderFromSourceCode(Shader::Fragment, fragmentSource);
    program->link();
    if (!textureFile.empty())
        program->addMultiTexture(textureFile);
    return program;
}
