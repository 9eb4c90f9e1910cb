#pragma once

#include "framework/graphics/AtlasRegion.h"
#include "framework/graphics/SkylinePacker.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class Image;

/// Square pages of P x P pixels into which small pictures are packed, each found again by a 64-bit key,
/// so that the batcher draws many pictures from one texture.
class TextureAtlas
{
public:
    struct Page
    {
        int size = 0;
        TexturePtr texture;
        SkylinePacker packer;
    };

    TextureAtlas(std::string name, int pageSize, bool smooth, int maxPages, int border);
    ~TextureAtlas();
    TextureAtlas(const TextureAtlas&) = delete;
    TextureAtlas& operator=(const TextureAtlas&) = delete;

    /// The picture's region (an existing one for a known key, whatever the image); null for a picture
    /// with no pixels or larger than a page, and when the atlas is full. `pageGroup` 0 takes any page.
    /// The pointer stays valid until `clear` or the atlas's end; `handleFor` tells when it no longer is.
    const AtlasRegion* addImage(uint64_t key, const std::shared_ptr<Image>& image, bool callerFlag,
                                uint8_t pageGroup = 0);
    const AtlasRegion* findRegion(uint64_t key) const;
    /// A region pointer that turns null once the atlas drops its regions.
    AtlasRegionHandle handleFor(const AtlasRegion* region) const { return {region, m_generation}; }
    /// Drops every region and empties the pages' packing; pages and their textures stay.
    void clear();
    /// How often any atlas dropped its regions (cleared, or came to its end): a pointer into a region
    /// taken while the count was the same is still good.
    static uint64_t getRegionDrops() { return s_regionDrops; }
    bool isSaturated() const { return m_saturated; }

    const std::string& getName() const { return m_name; }
    int getPageSize() const { return m_pageSize; }
    bool isSmooth() const { return m_smooth; }
    int getMaxPages() const { return m_maxPages; }
    int getBorder() const { return m_border; }
    int getPageCount() const { return int(m_pages.size()); }
    const Page& getPage(int index) const { return *m_pages[size_t(index)]; }
    uint8_t getPageGroup(int index) const { return m_pageGroups[size_t(index)]; }
    size_t getRegionCount() const { return m_regions.size(); }

private:
    std::string m_name;
    int m_pageSize;
    bool m_smooth;
    int m_maxPages;
    int m_border;
    bool m_saturationWarned = false;
    bool m_saturated = false;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<uint8_t> m_pageGroups;
    std::unordered_map<uint64_t, AtlasRegion> m_regions;
    std::shared_ptr<AtlasGeneration> m_generation;
    inline static uint64_t s_regionDrops = 0;
};

/// True for pictures below the UI and font folders, which the texture manager packs into the UI atlas.
bool isUiAtlasPath(std::string_view path);
/// The atlas key of a path: 64-bit FNV-1a over its bytes from the start value 0x14650FB0739D0383.
uint64_t atlasKeyForPath(std::string_view path);
