/*
 * Holds GLSL fragments that are joined as text into complete vertex and fragment shaders. The main
 * parts declare calculatePosition or calculatePixel and call it, and the part appended after them
 * supplies the body. The halves must also agree on varyings: a pixel part that reads v_TexCoord or
 * v_Color needs a vertex main that writes it.
 */
#pragma once

#include <string_view>

/// The GLSL parts of the painter's own programs. A program's vertex text is a main part followed by a
/// position part, its fragment text the fragment main part followed by a pixel part.
namespace PainterShaderSources {

// Writes no varying, so of the pixel parts here only kSolidPixel fits it.
inline constexpr std::string_view kPlainMain = R"(
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
}
)";

// The added 1.0 lets the matrix shift coordinates as well as scale them; with a scale of 1/64, a
// coordinate of 32 becomes 0.5.
inline constexpr std::string_view kTextureMain = R"(
attribute highp vec2 a_TexCoord;
uniform highp mat3 u_TextureMatrix;
varying highp vec2 v_TexCoord;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
}
)";

inline constexpr std::string_view kTextureColorMain = R"(
attribute highp vec2 a_TexCoord;
attribute lowp vec4 a_Color;
uniform highp mat3 u_TextureMatrix;
varying highp vec2 v_TexCoord;
varying lowp vec4 v_Color;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord, 1.0)).xy;
    v_Color = a_Color;
}
)";

// The transform applies first, then the projection. With affine matrices the third component stays
// 1, giving z = w = 1, which is still inside the clip volume.
inline constexpr std::string_view kPosition = R"(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;
highp vec4 calculatePosition()
{
    return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0), 1.0);
}
)";

// The offset is added before the transform, so it is scaled and rotated too: vertex (10, 5) with
// offset (100, 20) under a scale of 2 lands at (220, 50).
inline constexpr std::string_view kOffsetPosition = R"(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;
uniform highp vec2 u_CoordsPosition;
highp vec4 calculatePosition()
{
    return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy + u_CoordsPosition, 1.0), 1.0);
}
)";

inline constexpr std::string_view kFragmentMain = R"(
uniform lowp float u_Opacity;
lowp vec4 calculatePixel();
void main()
{
    gl_FragColor = calculatePixel();
    gl_FragColor.a *= u_Opacity;
}
)";

inline constexpr std::string_view kTexturePixel = R"(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * u_Color;
}
)";

// The three factors multiply per channel, so a white u_Color leaves the vertex colors unchanged.
inline constexpr std::string_view kTextureColorPixel = R"(
varying mediump vec2 v_TexCoord;
varying lowp vec4 v_Color;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * v_Color * u_Color;
}
)";

inline constexpr std::string_view kSolidPixel = R"(
uniform lowp vec4 u_Color;
lowp vec4 calculatePixel()
{
    return u_Color;
}
)";

} // namespace PainterShaderSources
