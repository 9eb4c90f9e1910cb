#pragma once

#include "framework/graphics/declarations.h"

#include <string>
#include <unordered_map>

/// The game's shader programs (`g_shaders`): fragment shaders from files or source text, each paired
/// with the painter's textured vertex shader and filed under a name, the uniforms of item and map
/// shaders, and the two defaults "Item" and "Map", which draw like the painter's textured program.
/// Every game program is made here, also the unnamed ones of the game's shader records. Main thread
/// only; `init` needs the graphics device.
class ShaderManager
{
public:
    /// Uniform indexes of item and map shaders, bound after linking. They reuse the painter's indexes
    /// of the transform matrix, coordinate offset, elapsed time and origin, whose setters then write
    /// to these uniforms in such a program.
    enum GameUniform
    {
        ITEM_ID_UNIFORM = 10,
        MAP_CENTER_COORD_UNIFORM = 10,
        MAP_GLOBAL_COORD_UNIFORM = 11,
        MAP_ZOOM_UNIFORM = 12,
        MAP_TEXTURE_SIZE_UNIFORM = 13,
    };

    void init();
    void terminate();

    /// A new empty program filed under the name, replacing any program of that name.
    PainterShaderProgramPtr createShader(const std::string& name);
    /// A program of the fragment shader in `file` ("frag" added to a bare name). On failure the
    /// program stays filed under the name, unlinked, and the result is null.
    PainterShaderProgramPtr createFragmentShader(const std::string& name, std::string file);
    PainterShaderProgramPtr createFragmentShaderFromCode(const std::string& name, const std::string& code);
    /// `createFragmentShader` with the item uniform "u_ItemId".
    PainterShaderProgramPtr createItemShader(const std::string& name, const std::string& file);
    /// `createFragmentShader` with the map uniforms "u_MapCenterCoord", "u_MapGlobalCoord", "u_MapZoom"
    /// and "u_TextureSize".
    PainterShaderProgramPtr createMapShader(const std::string& name, const std::string& file);
    /// The program filed under the name, or null.
    PainterShaderProgramPtr getShader(const std::string& name) const;
    const PainterShaderProgramPtr& getDefaultItemShader() const { return m_defaultItemShader; }
    const PainterShaderProgramPtr& getDefaultMapShader() const { return m_defaultMapShader; }

    /// A program of the painter's uniforms from both shaders' source text, with an extra texture when
    /// `textureFile` is not empty; filed under no name. What fails is logged by the program, which is
    /// returned all the same, unlinked.
    static PainterShaderProgramPtr createProgram(const std::string& vertexSource, const std::string& fragmentSource,
                                                 const std::string& textureFile);

private:
    /// Adds the vertex text and the fragment shader that `addFragment` adds, then links; logs and
    /// answers null on failure.
    template <typename AddFragment>
    PainterShaderProgramPtr buildFragmentShader(const std::string& name, AddFragment&& addFragment,
                                                const std::string& loadError, const std::string& linkError);

    std::unordered_map<std::string, PainterShaderProgramPtr> m_shaders;
    PainterShaderProgramPtr m_defaultItemShader;
    PainterShaderProgramPtr m_defaultMapShader;
};

extern ShaderManager g_shaders;
