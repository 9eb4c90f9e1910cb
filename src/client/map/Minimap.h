#pragma once

#include "client/common/Position.h"
#include "client/world/WorldSeams.h"

#include "framework/util/point.h"
#include "framework/util/rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

enum MinimapTileFlags : uint8_t
{
    MinimapFlagSeen = 0x01,
    MinimapFlagNotPathable = 0x02,
    MinimapFlagNotWalkable = 0x04,
};

/// What the minimap remembers of one square; the same three bytes, in this order, are a tile of the
/// minimap file.
#pragma pack(push, 1)
struct MinimapTile
{
    uint8_t flags = 0;
    uint8_t color = 255; ///< 0..215 the 6x6x6 colour cube, 255 none
    uint8_t speed = 10;  ///< ground speed / 10, rounded up, at most 255

    bool hasFlag(uint8_t flag) const { return (flags & flag) != 0; }
    bool operator==(const MinimapTile&) const = default;
};
#pragma pack(pop)
static_assert(sizeof(MinimapTile) == 3);

/// 64 x 64 squares of one floor, row by row.
struct MinimapBlock
{
    static constexpr int kSize = 64;
    static constexpr int kTileCount = kSize * kSize;
    static constexpr size_t kByteSize = kTileCount * sizeof(MinimapTile);

    static size_t tileIndex(const Position& pos) { return size_t(pos.y % kSize) * kSize + size_t(pos.x % kSize); }

    using Tiles = std::array<MinimapTile, kTileCount>;

    Tiles tiles{};
    /// The picture must be rebuilt before the block is drawn.
    bool mustUpdate = true;
    /// Holds squares seen on the map or read from a file; only such blocks are saved.
    bool wasSeen = false;
};
using MinimapBlockPtr = std::shared_ptr<MinimapBlock>;

/// The colour, speed and blocking flags of every square the player has seen (`g_minimap`), kept in
/// blocks of 64 x 64 squares per floor. Written on the main thread only; the asynchronous path search
/// reads it from its worker thread through `getTileCopy`. The mutex guards the floor tables and the
/// tile bytes that the worker may be copying.
class Minimap : public MinimapSink
{
public:
    static constexpr int kFloors = 16;
    /// zlib's compressBound of a block's 12288 bytes: no stored block may be larger.
    static constexpr uint32_t kMaxCompressedBlock = 12304;

    Minimap();
    ~Minimap() override;

    /// The stored tile, or the shared empty tile. Main thread only.
    const MinimapTile& getTile(const Position& pos) const;
    bool hasBlock(const Position& pos) const;
    /// The square's block, or null; never creates one. Main thread only.
    const MinimapBlock* findBlock(const Position& pos) const;
    /// The same, shared: the drawing keeps its pictures by block. Main thread only.
    MinimapBlockPtr findSharedBlock(const Position& pos) const;
    /// The square's block, created empty when missing; z must be 0..15.
    MinimapBlock& getBlock(const Position& pos);
    /// A copy of the tile taken under the lock, with the block kept alive; the only query that is safe
    /// off the main thread.
    std::pair<MinimapBlockPtr, MinimapTile> getTileCopy(const Position& pos) const;

    void updateTile(const Position& pos, const TilePtr& tile) override;
    bool isNotPathable(const Position& pos) const override;
    void clean();

    /// The map area that a screen rectangle shows around `mapCenter` at `scale` pixels per square.
    Rect calcMapRect(const Rect& screenRect, const Position& mapCenter, float scale) const;
    Point getTilePoint(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Position getTilePosition(const Point& point, const Rect& screenRect, const Position& mapCenter, float scale) const;
    Rect getTileRect(const Position& pos, const Rect& screenRect, const Position& mapCenter, float scale) const;
    /// How far the drawn map area, `mapFirst` to `mapLast` squares at `scale`, reaches past the screen
    /// span on one axis, halved: the shift that centres it.
    static int centringOffset(int mapFirst, int mapLast, int screenFirst, int screenLast, float scale);

    /// Paints a PNG into the squares never seen on the map, from `topLeft` on.
    bool loadImage(const std::string& fileName, const Position& topLeft, float colorFactor);

    // The minimap file.
    bool loadQvmm(const std::string& fileName);
    void saveQvmm(const std::string& fileName);
    bool validateQvmm(const std::string& fileName);
    /// Copies a minimap file with every square of odd x + y cleared, as a checkerboard.
    bool createMinimapGridOverlay(const std::string& sourceFile, const std::string& destFile);

    /// Calls `visit(x, y, z, block)` for every block, floor by floor.
    template <typename F> void forEachBlock(F&& visit) const
    {
        for (int z = 0; z < kFloors; ++z) {
            for (const auto& [key, block] : m_blocks[size_t(z)])
                visit(int((key % 1024) * 64), int((key / 1024) * 64), z, *block);
        }
    }

private:
    using BlockTable = std::unordered_map<uint32_t, MinimapBlockPtr>;

    static uint32_t blockKey(const Position& pos) { return (uint32_t(pos.y) / 64) * 1024 + uint32_t(pos.x) / 64; }
    MinimapBlock& getBlockLocked(const Position& pos);
    /// The entry of the square's block in its floor's table, or null.
    const MinimapBlockPtr* lookUpBlock(const Position& pos) const;

    std::array<BlockTable, kFloors> m_blocks;
    mutable std::mutex m_mutex;
};

extern Minimap g_minimap;
