#pragma once

#include "framework/graphics/declarations.h"
#include "framework/util/rect.h"

#include <cstdint>
#include <memory>

/// A picture's place in an atlas: the page texture and the picture's pixels in it (border excluded).
struct AtlasRegion
{
    int pageIndex = 0;
    Rect rect;
    uint64_t key = 0;
    /// Stored as the caller gave it: true from the texture manager and for the white entry.
    bool callerFlag = false;
    /// The page texture; keeps the page alive for holders of the region.
    TexturePtr texture;
};

/// Counts how often an atlas dropped its regions. Shared with the handles so that it outlives the
/// atlas: a handle then sees a changed count and stops answering.
struct AtlasGeneration
{
    uint64_t value = 0;
};

/// A region pointer that knows when its atlas was cleared or destroyed: it then yields null, and the
/// holder falls back to a texture of its own instead of reading a freed or reused region.
class AtlasRegionHandle
{
public:
    AtlasRegionHandle() = default;
    AtlasRegionHandle(const AtlasRegion* region, std::shared_ptr<const AtlasGeneration> generation)
        : m_region(region), m_generation(std::move(generation)), m_value(m_generation ? m_generation->value : 0)
    {}

    const AtlasRegion* get() const
    {
        return m_region && m_generation && m_generation->value == m_value ? m_region : nullptr;
    }
    explicit operator bool() const { return get() != nullptr; }

private:
    const AtlasRegion* m_region = nullptr;
    std::shared_ptr<const AtlasGeneration> m_generation;
    uint64_t m_value = 0;
};
