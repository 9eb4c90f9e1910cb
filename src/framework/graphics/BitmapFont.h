#pragma once

#include "framework/graphics/declarations.h"
#include "framework/util/rect.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class Image;
class QvMLNode;
using QvMLNodePtr = std::shared_ptr<QvMLNode>;

/// A font of 256 glyphs (Latin-1, one byte per glyph) cut from a regular grid of equal cells in one
/// texture. It lays text out (positions, box size, alignment, wrapping with hyphens) and turns it into
/// textured quads. Immutable once loaded; main thread only, since drawing reuses one scratch buffer.
class BitmapFont
{
public:
    /// Before any setup (the empty default font) no glyph has a picture, so none takes any room.
    explicit BitmapFont(std::string name) : m_name(std::move(name)) { m_glyphsSize.fill(Size(0, 0)); }

    /// What a font description file says, before any picture is read.
    struct Description
    {
        std::string texture; ///< resolved against the description's file
        Size cellSize;
        int glyphHeight = 0;
        int yOffset = 0;
        int firstGlyph = 32;
        Size spacing{0, 0};
        int spaceWidth = 0;
        std::optional<int> fixedGlyphWidth;
    };
    /// Metrics beyond this (in pixels) are refused: no picture has them, and sums of them must not
    /// overflow.
    static constexpr int kMaxMetric = 4096;

    /// Reads a "Font" node; throws stdext::exception with a readable reason.
    static Description readDescription(const QvMLNodePtr& fontNode);
    /// Reads a "Font" node and its glyph picture; throws stdext::exception with a readable reason.
    void load(const QvMLNodePtr& fontNode);

    /// The metrics, without any file: the texture's size `textureSize` cut into cells of `cellSize`.
    /// Advances are `fixedGlyphWidth` when given, else measured from `glyphSheet` (the texture's
    /// pixels, RGBA). Throws stdext::exception for a cell of no area or a texture narrower than a cell.
    void setupGlyphs(const Size& cellSize, const Size& textureSize, int glyphHeight, int firstGlyph, int yOffset,
                     const Size& spacing, int spaceWidth, std::optional<int> fixedGlyphWidth, const Image* glyphSheet);
    void setupGlyphs(const Description& description, const Size& textureSize, const Image* glyphSheet);
    void setTexture(const TexturePtr& texture) { m_texture = texture; }

    /// The top-left of each byte's glyph inside the text box, one entry per byte: `positions` is resized
    /// to the text's length, and stays the caller's, so that its storage serves the next layout too.
    void calculateGlyphsPositions(const std::string& text, int align, std::vector<Point>& positions,
                                  Size* textBoxSize = nullptr) const;
    /// The text box with top-left alignment.
    Size calculateTextRectSize(const std::string& text) const;
    /// Appends one textured quad per visible glyph, aligned in `screenRect` and cut to it; with
    /// `colors`, entry i is the packed colour of byte i.
    void fillTextCoords(CoordsBuffer& coords, const std::string& text, const Rect& screenRect, int align = 5,
                        const std::vector<uint32_t>* colors = nullptr) const;
    void drawText(const std::string& text, const Rect& screenRect, int align = 5) const;
    /// Breaks lines at spaces so that none is wider than `maxWidth`, hyphenating words that are wider
    /// on their own (bare where not even a glyph and a hyphen fit, a glyph to a line at the least).
    /// A wrapped text wraps again unchanged while every glyph fits `maxWidth` and no metric is
    /// negative; otherwise the next wrap may still change it, but it settles instead of growing.
    /// `glyphIndexes`, when given, receives for each output byte the index of the source byte it came
    /// from (-1 for a byte the wrap inserted).
    std::string wrapText(const std::string& text, int maxWidth, std::vector<int>* glyphIndexes = nullptr) const;

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    int getFirstGlyph() const { return m_firstGlyph; }
    int getYOffset() const { return m_yOffset; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    const TexturePtr& getTexture() const { return m_texture; }
    const Rect* getGlyphsTextureCoords() const { return m_glyphsTextureCoords.data(); }
    const Size* getGlyphsSize() const { return m_glyphsSize.data(); }
    const Size& getGlyphSize(uint8_t glyph) const { return m_glyphsSize[glyph]; }

private:
    /// The positions (when `positions` is given, one per byte) and the box of a layout.
    void layoutText(const std::string& text, int align, Point* positions, Size* textBoxSize) const;

    std::string m_name;
    int m_glyphHeight = 0;
    int m_firstGlyph = 32;
    int m_yOffset = 0;
    Size m_glyphSpacing{0, 0};
    TexturePtr m_texture;
    std::array<Rect, 256> m_glyphsTextureCoords{};
    std::array<Size, 256> m_glyphsSize;
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;
