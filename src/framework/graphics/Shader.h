#pragma once

#include <cstdint>
#include <string>

/// One compiled GL shader object.
class Shader
{
public:
    enum ShaderType
    {
        Vertex = 0,
        Fragment = 1
    };

    /// Makes the GL name; a failure is fatal.
    explicit Shader(ShaderType type);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    /// Compiles the source behind the build's shader header; true when GL reports success.
    bool compileSourceCode(const std::string& sourceCode);
    bool compileSourceFile(const std::string& sourceFile);
    /// The compiler's info log, empty when GL has none.
    std::string log();

    uint32_t getShaderId() const { return m_shaderId; }
    ShaderType getShaderType() const { return m_shaderType; }

private:
    uint32_t m_shaderId = 0;
    ShaderType m_shaderType;
};
