#pragma once

#include <cstddef>
#include <cstdint>

/// One GL buffer object. Its name is made in the constructor and deleted with the object while the
/// graphics device is initialised.
class HardwareBuffer
{
public:
    enum Type
    {
        VertexBuffer,
        IndexBuffer
    };
    enum UsagePattern
    {
        StreamDraw,
        StaticDraw,
        DynamicDraw
    };

    explicit HardwareBuffer(Type type);
    ~HardwareBuffer();
    HardwareBuffer(const HardwareBuffer&) = delete;
    HardwareBuffer& operator=(const HardwareBuffer&) = delete;

    void bind();
    static void unbind(Type type);
    /// Replaces the buffer's contents with `size` bytes.
    void write(const void* data, size_t size, UsagePattern usage);

    uint32_t getId() const { return m_id; }
    Type getType() const { return m_type; }

private:
    Type m_type;
    uint32_t m_id = 0;
};
