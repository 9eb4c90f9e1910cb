#pragma once

#include "framework/core/LuaObject.h"
#include "framework/graphics/Shader.h"
#include "framework/graphics/declarations.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Color;
class Matrix3;

/// A linked GL program with a table of uniform locations filled by index. It links lazily: the
/// first `bind` after a shader was added links it.
class ShaderProgram : public LuaObject
{
public:
    static constexpr int kMaxUniformLocations = 30;

    /// Makes the GL name; a failure is fatal.
    ShaderProgram();
    ~ShaderProgram() override;

    bool addShader(const ShaderPtr& shader);
    bool addShaderFromSourceCode(Shader::ShaderType type, const std::string& sourceCode);
    bool addShaderFromSourceFile(Shader::ShaderType type, const std::string& sourceFile);
    /// Links once; a failure is logged as a warning with the info log and leaves the program unlinked.
    virtual bool link();
    /// Makes the program current, linking it first when needed; false when it cannot link.
    bool bind();
    static void release();
    /// The linker's info log, empty when GL has none.
    std::string log();

    /// Takes effect at the next link.
    void bindAttributeLocation(int location, const char* name);
    void bindUniformLocation(int index, const char* name);

    /// Uploads to the uniform at `index` of the location table; the program must be current.
    void setUniformValue(int index, int value);
    void setUniformValue(int index, float value);
    void setUniformValue(int index, float x, float y);
    void setUniformValue(int index, const Color& color);
    void setUniformValue(int index, const Matrix3& matrix);

    int getUniformLocation(int index) const { return m_uniformLocations[index]; }
    uint32_t getProgramId() const { return m_programId; }
    bool isLinked() const { return m_linked; }
    const std::vector<ShaderPtr>& getShaders() const { return m_shaders; }
    /// The GL name made current by the last `bind`, 0 for none.
    static uint32_t getCurrentProgram() { return s_currentProgram; }

protected:
    std::array<int, kMaxUniformLocations> m_uniformLocations;

private:
    bool m_linked = false;
    uint32_t m_programId = 0;
    std::vector<ShaderPtr> m_shaders;

    inline static uint32_t s_currentProgram = 0;
};
