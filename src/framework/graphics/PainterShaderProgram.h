#pragma once

#include "framework/graphics/Matrix3.h"
#include "framework/graphics/ShaderProgram.h"
#include "framework/util/color.h"
#include "framework/util/point.h"
#include "framework/util/size.h"

#include <functional>
#include <string>
#include <vector>

/// A program with the painter's standard uniforms. Every setter compares with the value it uploaded
/// last and touches GL only on a change.
class PainterShaderProgram : public ShaderProgram
{
public:
    enum Uniform
    {
        PROJECTION_MATRIX_UNIFORM = 0,
        TEXTURE_MATRIX_UNIFORM = 1,
        COLOR_UNIFORM = 2,
        OPACITY_UNIFORM = 3,
        TIME_UNIFORM = 4,
        TEX0_UNIFORM = 5,
        TEX1_UNIFORM = 6,
        TEX2_UNIFORM = 7,
        TEX3_UNIFORM = 8,
        RESOLUTION_UNIFORM = 9,
        TRANSFORM_MATRIX_UNIFORM = 10,
        COORDS_POSITION_UNIFORM = 11,
        TIME_ELAPSED_UNIFORM = 12,
        ORIGIN_UNIFORM = 13,
    };
    static constexpr size_t kMaxMultiTextures = 3;

    /// Where `addMultiTexture` finds a texture by file name (the texture cache, once it exists).
    using TextureSource = std::function<TexturePtr(const std::string& file)>;
    static void setTextureSource(TextureSource source) { s_textureSource = std::move(source); }

    PainterShaderProgram();
    ~PainterShaderProgram() override;

    /// Binds the standard attributes, links, and uploads every cached value again.
    bool link() override;
    virtual void setupUniforms();

    void setProjectionMatrix(const Matrix3& matrix);
    void setTextureMatrix(const Matrix3& matrix);
    void setTransformMatrix(const Matrix3& matrix);
    /// Compared as RGBA8, uploaded as the exact floats.
    void setColor(const Color& color);
    void setOpacity(float opacity);
    void setTimeElapsed(float timeElapsed);
    void setResolution(const Size& resolution);
    void setCoordsPosition(const Point& position);
    void setOrigin(const Point& origin);
    /// Uploads the seconds since the last link.
    void updateTime();

    /// Adds a further sampler (u_Tex1 to u_Tex3) from a picture file; at most three.
    void addMultiTexture(const std::string& file);
    void bindMultiTextures();
    const std::vector<TexturePtr>& getMultiTextures() const { return m_multiTextures; }

private:
    float m_startTime = 0;
    Color m_color = Color::white;
    float m_opacity = 1.0f;
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    Matrix3 m_textureMatrix;
    Size m_resolution{-1, -1};
    Point m_coordsPosition;
    Point m_origin;
    float m_time = 0;
    float m_timeElapsed = 0;
    std::vector<TexturePtr> m_multiTextures;

    inline static TextureSource s_textureSource;
};
