#pragma once

#include "framework/graphics/declarations.h"

#include <cstdint>
#include <string>

// The named shader programs that scripts register with the game. Each owns its compiled program; the
// drawing code finds them by id (footprints, outfit effects) or by name (title shaders).

struct Footprint
{
    uint32_t id = 0;
    std::string name;
    PainterShaderProgramPtr program;
};

struct OutfitEffect
{
    uint32_t id = 0;
    std::string name;
    /// The creature is drawn with composition mode 1 for this effect instead of the caller's mode.
    bool composition = false;
    PainterShaderProgramPtr program;
};

struct TitleShader
{
    uint32_t id = 0;
    std::string name;
    bool flag = false; ///< kept for the scripts; the drawing does not read it
    PainterShaderProgramPtr program;
};
