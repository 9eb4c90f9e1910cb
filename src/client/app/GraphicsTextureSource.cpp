#include "client/app/GraphicsTextureSource.h"

#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"

TexturePtr GraphicsTextureSource::getTexture(const std::string& fileName, Size& size)
{
    TexturePtr texture = g_textures.getTexture(fileName);
    // The cache answers an unreadable file with its shared empty picture; a creature shows nothing then.
    if (!texture || texture == g_textures.getEmptyTexture()) {
        size = {};
        return nullptr;
    }
    size = texture->getSize();
    return texture;
}
