#pragma once

#include "framework/graphics/Matrix3.h"
#include "framework/util/size.h"

#include <cstdint>

template <typename T> class TRect;
using Rect = TRect<int>;

/// One GL_TEXTURE_2D object stored as RGBA8, with the logical size of its picture, the size allocated
/// on the device and the matrix that turns texel coordinates into normalised ones.
class Texture
{
public:
    /// Empty: no device object.
    Texture();
    /// Allocates uninitialised storage of `size`; a size above the device's limit is refused (logged)
    /// and the texture stays without device object.
    explicit Texture(const Size& size);
    virtual ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    /// Makes this the painter's current texture and binds it; counts a texture bind.
    void bind();
    /// The GL name, 0 without a device object.
    uint32_t getId() { return m_id; }
    /// False when drawing it would show nothing: no device object and nothing pending that makes one.
    bool isReady() const { return m_id != 0; }

    /// Copies the rectangle (window pixels, GL's bottom-left origin) of the current frame buffer in.
    void copyFromScreen(const Rect& screenRect);
    virtual bool buildHardwareMipmaps();
    virtual void setSmooth(bool smooth);
    virtual void setRepeat(bool repeat);
    virtual bool isAnimatedTexture() const { return false; }
    void setUpsideDown(bool upsideDown);
    /// Uploads pixels (1 to 4 bytes each) at a mipmap level of the bound texture.
    void setupPixels(int level, const Size& size, const uint8_t* pixels, int bytesPerPixel);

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

    uint32_t m_id = 0;
    int64_t m_time = 0;
    Size m_size;
    Size m_glSize;
    Matrix3 m_transformMatrix;
    bool m_hasMipmaps = false;
    bool m_smooth = false;
    bool m_upsideDown = false;
    bool m_repeat = false;
};
