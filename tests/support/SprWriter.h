#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

/// Writes sprite files: signature, count, one u32 offset per sprite (0 for an empty sprite), then the
/// records. A record is a u16 data size and runs of (u16 transparent, u16 coloured, 3 bytes R, G, B
/// per coloured pixel).
class SprWriter
{
public:
    using Rgb = std::array<uint8_t, 3>;

    explicit SprWriter(uint32_t signature = 0x5A0B'1C2Du) : m_signature(signature) {}

    /// The next sprite from a 32 x 32 picture, 4 bytes per pixel (R, G, B, A), rows from the top:
    /// pixels with alpha 0 are transparent, every other pixel is stored opaque.
    SprWriter& picture(const std::vector<uint8_t>& rgba);
    /// The next sprite from runs as they stand; `statedSize` replaces the true data size.
    SprWriter& runs(const std::string& data, std::optional<uint16_t> statedSize = {});
    /// The next sprite is empty (offset 0).
    SprWriter& empty();
    /// The next sprite's offset is this value, whatever lies there.
    SprWriter& offset(uint32_t value);
    /// Replaces the count written in the header.
    SprWriter& count(uint32_t value);

    /// One run's bytes.
    static std::string run(uint16_t transparent, const std::vector<Rgb>& colored);
    /// A run whose coloured count is `colored` and whose pixels are all `color`.
    static std::string run(uint16_t transparent, uint16_t colored, Rgb color);

    std::string bytes() const;
    void save(const std::string& path) const;

private:
    struct Entry
    {
        enum Kind
        {
            Record,
            Empty,
            Offset
        } kind;
        std::string record;
        uint32_t offset = 0;
    };

    uint32_t m_signature;
    std::optional<uint32_t> m_count;
    std::vector<Entry> m_entries;
};
