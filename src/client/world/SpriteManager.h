#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileStream;
class Image;

/// The sprite file (`g_sprites`): kept in memory while loaded, and decoded one 32 x 32 RGBA picture
/// at a time on demand, by sprite id (1 to the file's count). Main thread only.
class SpriteManager
{
public:
    static constexpr int kSpriteSize = 32;
    static constexpr int kSpriteDataSize = kSpriteSize * kSpriteSize * 4;
    /// The build switch of the variant sprite record layout; this build reads the standard layout.
    static constexpr bool kVariantSpriteLayout = false;

    /// Opens the sprite file ("spr" is added when the bare name does not exist) and raises
    /// g_sprites.onLoadSpr. A failure is logged in one line and answers false.
    bool loadSpr(std::string file);
    /// The reader behind `loadSpr`, over a cached stream; `file` names it in the log and the event.
    bool loadSpr(const std::shared_ptr<FileStream>& fin, const std::string& file);
    /// Writes the loaded file compactly: every non-empty record once, in id order. Throws when
    /// nothing is loaded; other failures are logged.
    void saveSpr(const std::string& file);
    void unload();

    bool isLoaded() const { return m_loaded; }
    /// Changes with every load and unload, whether the load succeeds or not.
    uint32_t getGeneration() const { return m_generation; }
    uint32_t getSprSignature() const { return m_signature; }
    int getSpritesCount() const { return static_cast<int>(m_spritesCount); }

    /// The decoded picture; empty for id 0, an empty sprite, no file, or a damaged record or bad id
    /// (those two are logged).
    std::shared_ptr<Image> getSpriteImage(uint32_t id);

private:
    /// Decodes one record into the picture; throws on a record that leaves the file.
    void decode(uint32_t id, uint8_t* pixels, uint32_t& offset);

    bool m_loaded = false;
    uint32_t m_generation = 1;
    uint32_t m_signature = 0;
    uint32_t m_spritesCount = 0;
    /// Where the offset table starts.
    uint32_t m_offsetTable = 0;
    std::shared_ptr<FileStream> m_spritesFile;
    /// The bytes of the record being decoded; kept to spare an allocation per sprite.
    std::vector<uint8_t> m_record;
};

extern SpriteManager g_sprites;
