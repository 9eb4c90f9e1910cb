#pragma once

#include "framework/core/Logger.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "support/OffscreenGl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

/// A vertex shader with only the painter's vertex attribute and projection, for the programs tests make.
inline constexpr const char* kPlainVertexShader = R"(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_ProjectionMatrix;
void main() { gl_Position = vec4(u_ProjectionMatrix * vec3(a_Vertex, 1.0), 1.0); }
)";

/// A started graphics device on an offscreen surface of 800x600, torn down after each test.
class GlFixture : public ::testing::Test
{
protected:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    void SetUp() override
    {
        m_gl = std::make_unique<OffscreenGl>(kWidth, kHeight);
        g_graphics.resize({kWidth, kHeight});
        g_graphics.init();
        g_graphics.resize({kWidth, kHeight});
        m_logMark = g_logger.history().size();
    }

    void TearDown() override
    {
        g_graphics.terminate();
        m_gl.reset();
    }

public:
    OffscreenGl& gl() { return *m_gl; }
    OffscreenGl::Pixel pixel(int x, int y) { return m_gl->pixel(x, y); }

    /// A texture of `width` x `height` filled from RGBA rows, top row first.
    static std::shared_ptr<Texture> makeTexture(int width, int height, const std::vector<uint8_t>& rgba)
    {
        auto texture = std::make_shared<Texture>(Size(width, height));
        texture->bind();
        texture->setupPixels(0, {width, height}, rgba.data(), 4);
        return texture;
    }

    /// A texture of one colour.
    static std::shared_ptr<Texture> makeSolidTexture(int width, int height, OffscreenGl::Pixel color)
    {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < width * height; ++i)
            rgba.insert(rgba.end(), color.begin(), color.end());
        return makeTexture(width, height, rgba);
    }

protected:
    /// The lines logged since the test began.
    std::vector<std::string> logSince() const
    {
        std::vector<std::string> lines;
        const auto history = g_logger.history();
        for (size_t i = std::min(m_logMark, history.size()); i < history.size(); ++i)
            lines.push_back(history[i].line);
        return lines;
    }

    bool logged(const std::string& text) const
    {
        const auto lines = logSince();
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

private:
    std::unique_ptr<OffscreenGl> m_gl;
    size_t m_logMark = 0;
};

/// Channel-wise comparison of red, green and blue (alpha only with `withAlpha`) with a tolerance of one step for the
/// rasteriser's rounding.
inline ::testing::AssertionResult near(const OffscreenGl::Pixel& actual, const OffscreenGl::Pixel& expected,
                                       bool withAlpha = false, int tolerance = 1)
{
    for (int i = 0; i < (withAlpha ? 4 : 3); ++i)
        if (std::abs(int(actual[i]) - int(expected[i])) > tolerance)
            return ::testing::AssertionFailure()
                   << "pixel (" << int(actual[0]) << ", " << int(actual[1]) << ", " << int(actual[2]) << ", "
                   << int(actual[3]) << ") is not (" << int(expected[0]) << ", " << int(expected[1]) << ", "
                   << int(expected[2]) << ", " << int(expected[3]) << ")";
    return ::testing::AssertionSuccess();
}
