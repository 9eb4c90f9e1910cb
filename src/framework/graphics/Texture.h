#pragma once

#include "framework/graphics/AtlasRegion.h"
#include "framework/graphics/Matrix3.h"
#include "framework/util/size.h"

#include <cstdint>
#include <functional>
#include <memory>

class Image;

/// One GL_TEXTURE_2D object stored as RGBA8, with the logical size of its picture, the size allocated
/// on the device and the matrix that turns texel coordinates into normalised ones. A deferred texture
/// knows its size and makes its device object only when something asks for its GL name.
class Texture
{
public:
    /// Yields the picture of a deferred texture; null leaves the texture blank for good.
    using Loader = std::function<std::shared_ptr<Image>()>;

    /// Empty: no device object.
    Texture();
    /// Allocates uninitialised storage of `size`; a size above the device's limit is refused (logged)
    /// and the texture stays without device object.
    explicit Texture(const Size& size);
    /// Deferred: no device object until `getId`; with `buildMipmaps` the size is enlarged to powers of two.
    Texture(const Size& size, Loader loader, bool buildMipmaps);
    /// Uploads the picture at once (power-of-two enlarged with a mipmap chain when asked).
    explicit Texture(const std::shared_ptr<Image>& image, bool buildMipmaps = false);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Makes this the painter's current texture and binds it; counts a texture bind.
    void bind();
    /// The GL name, 0 without a device object; realises a deferred texture first.
    uint32_t getId();
    /// False when drawing it would show nothing: no device object and nothing pending that makes one.
    bool isReady() const { return m_id != 0 || m_deferredLoader != nullptr; }
    bool isDeferred() const { return m_deferredLoader != nullptr; }

    /// Copies the rectangle (window pixels, GL's bottom-left origin) of the current frame buffer in.
    void copyFromScreen(const Rect& screenRect);
    virtual bool buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const { return false; }
    void setUpsideDown(bool upsideDown);
    /// Uploads a picture into this texture's GL name (the texture manager's reload uses it too); false,
    /// with nothing uploaded, when the device cannot hold its size. A mipmap request may leave the
    /// caller's image reduced.
    bool setupFromImage(const std::shared_ptr<Image>& image, bool buildMipmaps);
    /// Uploads pixels (1 to 4 bytes each) at a mipmap level of the bound texture, as RGBA.
    void setupPixels(int level, const Size& size, const uint8_t* pixels, int bytesPerPixel);

    /// The region of the UI atlas the picture was packed into; null when it has none or the atlas
    /// dropped it since.
    const AtlasRegion* getAtlasRegion() const { return m_atlasRegion.get(); }
    void setAtlasRegion(AtlasRegionHandle region) { m_atlasRegion = std::move(region); }

    int64_t getTime() const { return m_time; }
    void setTime(int64_t time) { m_time = time; }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    const Size& getGlSize() const { return m_glSize; }
    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    bool hasMipmaps() const { return m_hasMipmaps; }
    bool isSmooth() const { return m_smooth; }
    bool isUpsideDown() const { return m_upsideDown; }
    bool isRepeat() const { return m_repeat; }

protected:
    /// Stores the size (power-of-two enlarged when asked); false, logged, when the device cannot hold it.
    bool setupSize(const Size& size, bool powerOfTwo = false);
    void setupTransformMatrix();
    void setupWrap();
    void setupFilters();
    void createId();
    void realise();

    // What every draw reads comes first, so that a draw touches as few cache lines as it can.
    uint32_t m_id = 0;
    bool m_upsideDown = false;
    bool m_hasMipmaps = false;
    bool m_smooth = false;
    bool m_repeat = false;
    bool m_loaderMipmaps = false;
    Loader m_deferredLoader;
    AtlasRegionHandle m_atlasRegion;
    int64_t m_time = 0;
    Size m_size;
    Size m_glSize;
    Matrix3 m_transformMatrix;
};
