#pragma once

#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <array>
#include <cstdint>
#include <vector>

/// Reads level 0 of a texture back through a frame buffer: RGBA rows of the rectangle, top row first
/// (texture rows are stored top row first by the uploads).
inline std::vector<uint8_t> readTexture(Texture& texture, int x, int y, int width, int height)
{
    GLint previous = 0;
    g_gl.glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint fbo = 0;
    g_gl.glGenFramebuffers(1, &fbo);
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    g_gl.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.getId(), 0);
    std::vector<uint8_t> pixels(size_t(width) * height * 4, 0);
    g_gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
    g_gl.glReadPixels(x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    g_gl.glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    g_gl.glDeleteFramebuffers(1, &fbo);
    return pixels;
}

inline std::array<uint8_t, 4> texel(Texture& texture, int x, int y)
{
    const auto pixels = readTexture(texture, x, y, 1, 1);
    return {pixels[0], pixels[1], pixels[2], pixels[3]};
}
