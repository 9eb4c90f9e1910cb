/*
 * Packs small RGBA pictures into shared page textures and remembers each one's rectangle under its
 * key. addImage finds room through a page's SkylinePacker, copies the pixels into that page's
 * texture and stores the region. Regions are dropped together, by clear or by the destructor; both
 * advance the generation shared with the handles and the count shared by all atlases, so that
 * holders can tell their pointers have expired.
 */
#include "framework/graphics/TextureAtlas.h"

#include "framework/core/Logger.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/gl/GlFunctions.h"
#include "framework/image/Image.h"

TextureAtlas::TextureAtlas(std::string name, int pageSize, bool smooth, int maxPages, int border)
    : m_name(std::move(name)), m_pageSize(pageSize), m_smooth(smooth), m_maxPages(maxPages), m_border(border),
      m_generation(std::make_shared<AtlasGeneration>())
{}

TextureAtlas::~TextureAtlas()
{
    // Handles held by textures outlive the atlas; they must stop answering now.
    ++m_generation->value;
    ++s_regionDrops;
}

const AtlasRegion* TextureAtlas::findRegion(uint64_t key) const
{
    const auto it = m_regions.find(key);
    return it == m_regions.end() ? nullptr : &it->second;
}

const AtlasRegion* TextureAtlas::addImage(uint64_t key, const std::shared_ptr<Image>& image, bool callerFlag,
                                          uint8_t pageGroup)
{
    if (!image)
        return nullptr;
    if (const AtlasRegion* existing = findRegion(key))
        return existing;
    // Pages are uploaded as RGBA straight from the image's bytes.
    if (image->getBpp() != 4)
        return nullptr;

    const int w = image->getWidth(), h = image->getHeight(), p = m_border;
    // The border is added on both sides: a 30 x 20 picture with border 1 takes a 32 x 22 block,
    // and it is the block that must fit the page.
    const int blockWidth = w + 2 * p, blockHeight = h + 2 * p;
    if (w < 1 || h < 1 || blockWidth > m_pageSize || blockHeight > m_pageSize)
        return nullptr;

    // Room is sought in three steps: existing pages of the wanted group, then a new page while the
    // limit allows, then any existing page whatever its group.
    int pageIndex = -1;
    std::optional<Point> position;
    const int pageCount = int(m_pages.size());
    for (int i = 0; i < pageCount && !position; ++i) {
        if (pageGroup != 0 && m_pageGroups[size_t(i)] != pageGroup)
            continue;
        // insert reserves the space as soon as it succeeds, so the loop must stop at the first
        // page that accepts the block.
        if ((position = m_pages[size_t(i)]->packer.insert(blockWidth, blockHeight)))
            pageIndex = i;
    }
    if (!position && pageCount < m_maxPages) {
        auto page = std::make_unique<Page>(Page{m_pageSize, std::make_shared<Texture>(Size(m_pageSize, m_pageSize)),
                                                SkylinePacker(m_pageSize, m_pageSize)});
        page->texture->setSmooth(m_smooth);
        m_pages.push_back(std::move(page));
        m_pageGroups.push_back(pageGroup);
        pageIndex = pageCount;
        position = m_pages.back()->packer.insert(blockWidth, blockHeight);
        if (!position)
            return nullptr;
    }
    for (int i = 0; i < pageCount && !position; ++i) {
        if ((position = m_pages[size_t(i)]->packer.insert(blockWidth, blockHeight)))
            pageIndex = i;
    }
    if (!position) {
        // Records that one block found no room; a smaller one may still be placed later. The flag
        // lasts until clear, whereas the warning is logged once in the atlas's lifetime.
        m_saturated = true;
        if (!m_saturationWarned) {
            g_logger.warning("Atlas '{}' saturated: {} page(s) of {}x{} full ({} entries); further sprites fall "
                             "back to the unbatched draw path.",
                             m_name, m_pages.size(), m_pageSize, m_pageSize, m_regions.size());
            m_saturationWarned = true;
        }
        return nullptr;
    }

    std::shared_ptr<Image> block = image;
    // The border keeps neighbours apart, so that linear filtering at a picture's edge does not
    // blend in the next picture. Without one, the image is uploaded directly.
    if (p > 0) {
        block = std::make_shared<Image>(Size(blockWidth, blockHeight), image->getBpp());
        block->blit(Point(p, p), image);
    }
    const Page& page = *m_pages[size_t(pageIndex)];
    page.texture->bind();
    g_gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    g_gl.glTexSubImage2D(GL_TEXTURE_2D, 0, position->x, position->y, blockWidth, blockHeight, GL_RGBA, GL_UNSIGNED_BYTE,
                         block->getPixelData());

    AtlasRegion region;
    region.pageIndex = pageIndex;
    // Leaves the border out, and the second corner is inclusive: a 30 x 20 picture with border 1
    // in a block at (64, 0) spans (65, 1) to (94, 20).
    region.rect =
        Rect(Point(position->x + p, position->y + p), Point(position->x + p + w - 1, position->y + p + h - 1));
    region.key = key;
    region.callerFlag = callerFlag;
    region.texture = page.texture;
    // An unordered_map keeps its elements in place when it grows, so this pointer survives later
    // insertions.
    return &m_regions.emplace(key, std::move(region)).first->second;
}

void TextureAtlas::clear()
{
    // Pending batched quads may still point at regions of this atlas.
    Painter::flushBatch();
    m_regions.clear();
    ++m_generation->value;
    ++s_regionDrops;
    // Only the packing is reset. The old pixels stay in the page textures until new blocks
    // overwrite them, which is why the batch is flushed first.
    for (const auto& page : m_pages)
        page->packer.reset();
    m_saturated = false;
}

bool isUiAtlasPath(std::string_view path)
{
    // The starts_with tests catch relative paths, which have no slash before the folder name.
    return path.find("/images/ui/") != std::string_view::npos || path.starts_with("images/ui/") ||
           path.find("/fonts/") != std::string_view::npos || path.starts_with("fonts/");
}

uint64_t atlasKeyForPath(std::string_view path)
{
    uint64_t value = 0x14650FB0739D0383ULL;
    // The bytes are taken as unsigned, because a negative char would be sign-extended and flip the
    // upper bits in the xor. The product wraps modulo 2^64.
    for (const unsigned char byte : path)
        value = (value ^ byte) * 0x100000001B3ULL;
    return value;
}
