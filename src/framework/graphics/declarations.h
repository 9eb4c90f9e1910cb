/*
 * Forward declarations and shared_ptr aliases let other headers name the graphics types without
 * including their definitions, which shortens builds and avoids include cycles.
 */
#pragma once

#include <memory>

class Batcher;
class CoordsBuffer;
class Graphics;
class HardwareBuffer;
class Painter;
class PainterBatch;
class PainterShaderProgram;
class Shader;
class ShaderProgram;
class Texture;

using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
using ShaderPtr = std::shared_ptr<Shader>;
using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;
using TexturePtr = std::shared_ptr<Texture>;
