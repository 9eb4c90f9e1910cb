#include "framework/graphics/BitmapFont.h"

#include "framework/core/const.h"
#include "framework/graphics/CoordsBuffer.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/Texture.h"
#include "framework/graphics/TextureManager.h"
#include "framework/image/Image.h"
#include "framework/markup/QvMLNode.h"
#include "framework/util/exception.h"
#include "framework/util/path.h"

#include <algorithm>
#include <numeric>

namespace {

/// The width of a text being built byte by byte, as `calculateTextRectSize` measures it: every glyph
/// adds its advance, and the spacing when another byte on its line follows it.
class TextWidth
{
public:
    TextWidth(const Size* glyphsSize, int spacing) : m_glyphsSize(glyphsSize), m_spacing(spacing) {}

    void append(uint8_t byte)
    {
        if (byte == '\n') {
            m_widest = std::max(m_widest, m_line);
            m_line = 0;
            m_hasLineFeed = true;
        } else {
            if (m_last >= 32)
                m_line += m_spacing;
            if (byte >= 32)
                m_line += m_glyphsSize[byte].width();
        }
        m_last = byte == '\n' ? 0 : byte;
        m_empty = false;
    }
    void append(std::string_view bytes)
    {
        for (const char c : bytes)
            append(static_cast<uint8_t>(c));
    }
    /// Appends a run of one line measured on its own, as if its bytes came one by one.
    void append(const TextWidth& run)
    {
        if (run.m_empty)
            return;
        if (m_last >= 32)
            m_line += m_spacing;
        m_line += run.m_line;
        m_last = run.m_last;
        m_empty = false;
    }
    /// The width of the current line alone after appending `byte` and, when `hyphen`, a hyphen; `byte`
    /// is no line feed.
    int lineWith(uint8_t byte, bool hyphen) const
    {
        int line = m_line + (m_last >= 32 ? m_spacing : 0) + (byte >= 32 ? m_glyphsSize[byte].width() : 0);
        if (hyphen)
            line += (byte >= 32 ? m_spacing : 0) + m_glyphsSize[uint8_t('-')].width();
        return line;
    }
    /// The width of the current line alone after appending a run of one line.
    int lineWith(const TextWidth& run) const
    {
        if (run.m_empty)
            return m_line;
        return m_line + (m_last >= 32 ? m_spacing : 0) + run.m_line;
    }
    /// The current line alone, as a text of its own.
    TextWidth currentLine() const
    {
        TextWidth line = *this;
        line.m_widest = 0;
        line.m_hasLineFeed = false;
        return line;
    }
    int width() const { return std::max(m_widest, m_line); }
    bool hasLineFeed() const { return m_hasLineFeed; }

    /// A run of one line already measured: `width` wide, ending with `last`.
    static TextWidth ofLine(const Size* glyphsSize, int spacing, int width, uint8_t last, bool empty)
    {
        TextWidth run(glyphsSize, spacing);
        run.m_line = width;
        run.m_last = last;
        run.m_empty = empty;
        return run;
    }

private:
    const Size* m_glyphsSize;
    int m_spacing;
    int m_widest = 0;
    int m_line = 0;
    int m_last = 0; ///< the previous byte on the current line, 0 at a line's start
    bool m_empty = true;
    bool m_hasLineFeed = false;
};

bool intersects(const Rect& a, const Rect& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
}

} // namespace

BitmapFont::Description BitmapFont::readDescription(const QvMLNodePtr& fontNode)
{
    Description description;
    description.texture = stdext::resolve_path(fontNode->at("texture")->value(), fontNode->source());
    description.cellSize = fontNode->at("glyph-size")->value<Size>();
    description.glyphHeight = fontNode->at("height")->value<int>();
    description.yOffset = fontNode->valueAt<int>("y-offset", 0);
    description.firstGlyph = fontNode->valueAt<int>("first-glyph", 32);
    description.spacing = fontNode->valueAt<Size>("spacing", Size(0, 0));
    description.spaceWidth = fontNode->valueAt<int>("space-width", description.cellSize.width());
    // Present at all, even without a value, selects fixed advances.
    for (const QvMLNodePtr& child : fontNode->allChildren())
        if (child->tag() == "fixed-glyph-width") {
            description.fixedGlyphWidth = child->isNull() ? 0 : child->value<int>();
            break;
        }
    return description;
}

void BitmapFont::load(const QvMLNodePtr& fontNode)
{
    const Description description = readDescription(fontNode);
    const TexturePtr texture = g_textures.getTexture(description.texture);
    if (!texture || texture->getWidth() <= 0 || texture->getHeight() <= 0)
        throw stdext::exception("unable to load the glyph texture '" + description.texture + "'");
    ImagePtr glyphSheet;
    if (!description.fixedGlyphWidth) {
        glyphSheet = Image::loadPNG(description.texture);
        if (!glyphSheet)
            throw stdext::exception("unable to read the glyph texture '" + description.texture + "'");
    }
    setupGlyphs(description, texture->getSize(), glyphSheet.get());
    m_texture = texture;
}

void BitmapFont::setupGlyphs(const Description& d, const Size& textureSize, const Image* glyphSheet)
{
    setupGlyphs(d.cellSize, textureSize, d.glyphHeight, d.firstGlyph, d.yOffset, d.spacing, d.spaceWidth,
                d.fixedGlyphWidth, glyphSheet);
}

void BitmapFont::setupGlyphs(const Size& cellSize, const Size& textureSize, int glyphHeight, int firstGlyph,
                             int yOffset, const Size& spacing, int spaceWidth, std::optional<int> fixedGlyphWidth,
                             const Image* glyphSheet)
{
    // The grid divides by the cell size and the column count: neither may be zero.
    if (cellSize.width() <= 0 || cellSize.height() <= 0)
        throw stdext::exception("the glyph size must be positive");
    if (textureSize.width() < cellSize.width())
        throw stdext::exception("the glyph texture is narrower than one glyph");
    if (firstGlyph < 0 || firstGlyph > 255)
        throw stdext::exception("the first glyph must be a byte value");
    const auto outOfRange = [](int value) { return value < -kMaxMetric || value > kMaxMetric; };
    if (outOfRange(cellSize.width()) || outOfRange(cellSize.height()) || outOfRange(glyphHeight) ||
        outOfRange(yOffset) || outOfRange(spacing.width()) || outOfRange(spacing.height()) || outOfRange(spaceWidth) ||
        (fixedGlyphWidth && outOfRange(*fixedGlyphWidth)))
        throw stdext::exception("a font metric lies beyond " + std::to_string(kMaxMetric) + " pixels");

    m_glyphHeight = glyphHeight;
    m_firstGlyph = firstGlyph;
    m_yOffset = yOffset;
    m_glyphSpacing = spacing;
    // A byte without a picture advances by nothing: a negative advance would pull the next glyph back
    // and give texts negative widths.
    m_glyphsSize.fill(Size(0, glyphHeight));
    m_glyphsTextureCoords.fill(Rect());

    const int columns = textureSize.width() / cellSize.width();
    const auto cellOrigin = [&](int glyph) {
        const int i = glyph - firstGlyph;
        return Point((i % columns) * cellSize.width(), (i / columns) * cellSize.height());
    };

    for (int glyph = firstGlyph; glyph < 256; ++glyph) {
        int advance = cellSize.width();
        if (fixedGlyphWidth) {
            advance = *fixedGlyphWidth;
        } else if (glyphSheet && glyphSheet->getBpp() == 4) {
            // One past the rightmost column with a visible pixel; pixels outside the sheet count as none.
            const Point origin = cellOrigin(glyph);
            const uint8_t* pixels = glyphSheet->getPixels().data();
            const int sheetWidth = glyphSheet->getWidth();
            const int rows = std::min(glyphHeight, glyphSheet->getHeight() - origin.y);
            for (int column = 0; column < cellSize.width() && origin.x + column < sheetWidth; ++column)
                for (int row = 0; row < rows; ++row)
                    if (pixels[(size_t(origin.y + row) * sheetWidth + origin.x + column) * 4 + 3] != 0) {
                        advance = column + 1;
                        break;
                    }
        }
        m_glyphsSize[size_t(glyph)] = Size(advance, glyphHeight);
    }
    m_glyphsSize[32] = Size(spaceWidth, glyphHeight);
    m_glyphsSize[160] = Size(spaceWidth, glyphHeight);
    m_glyphsSize[10] = Size(1, glyphHeight);

    for (int glyph = firstGlyph; glyph < 256; ++glyph) {
        const Point origin = cellOrigin(glyph);
        m_glyphsTextureCoords[size_t(glyph)] =
            Rect(origin.x, origin.y, m_glyphsSize[size_t(glyph)].width(), glyphHeight);
    }
}

void BitmapFont::calculateGlyphsPositions(const std::string& text, int align, std::vector<Point>& positions,
                                          Size* textBoxSize) const
{
    positions.resize(text.size());
    layoutText(text, align, positions.data(), textBoxSize);
}

void BitmapFont::layoutText(const std::string& text, int align, Point* positions, Size* textBoxSize) const
{
    const int length = static_cast<int>(text.size());
    if (length == 0) {
        if (textBoxSize)
            *textBoxSize = Size(0, m_glyphHeight);
        return;
    }

    const auto byteAt = [&](int i) { return static_cast<uint8_t>(text[size_t(i)]); };
    const bool alignRight = (align & Fw::AlignRight) != 0;
    const bool alignCenter = !alignRight && (align & Fw::AlignHorizontalCenter) != 0;

    // Left-aligned positions need no line widths first: the widest line is measured as they are laid.
    const bool widthsFirst = alignRight || alignCenter || !positions;
    std::vector<int> lineWidths;
    int widest = 0;
    if (widthsFirst) {
        lineWidths.push_back(0);
        for (int i = 0; i < length; ++i) {
            const uint8_t glyph = byteAt(i);
            if (glyph == '\n') {
                lineWidths.push_back(0);
                continue;
            }
            if (glyph < 32)
                continue;
            lineWidths.back() += m_glyphsSize[glyph].width();
            if (i + 1 < length && byteAt(i + 1) != '\n')
                lineWidths.back() += m_glyphSpacing.width();
        }
        widest = *std::max_element(lineWidths.begin(), lineWidths.end());
    }

    if (!positions) {
        // The box alone: its height counts the lines, which the widths above already did.
        if (textBoxSize)
            *textBoxSize =
                Size(widest, m_yOffset + int(lineWidths.size() - 1) * (m_glyphHeight + m_glyphSpacing.height()) +
                                 m_glyphHeight);
        return;
    }

    int line = 0;
    const auto lineStart = [&](int index) {
        if (alignRight)
            return widest - lineWidths[size_t(index)];
        if (alignCenter)
            return (widest - lineWidths[size_t(index)]) / 2;
        return 0;
    };
    Point pos(lineStart(0), m_yOffset);
    int lineWidth = 0; // as the widths pass above counts it
    for (int i = 0; i < length; ++i) {
        const uint8_t glyph = byteAt(i);
        if (glyph == '\n') {
            pos.y += m_glyphHeight + m_glyphSpacing.height();
            pos.x = lineStart(++line);
            widest = std::max(widest, lineWidth);
            lineWidth = 0;
        }
        positions[i] = pos;
        if (glyph >= 32) {
            pos.x += m_glyphsSize[glyph].width() + m_glyphSpacing.width();
            lineWidth += m_glyphsSize[glyph].width();
            if (i + 1 < length && byteAt(i + 1) != '\n')
                lineWidth += m_glyphSpacing.width();
        }
    }
    if (!widthsFirst)
        widest = std::max(widest, lineWidth);

    if (textBoxSize)
        *textBoxSize = Size(widest, pos.y + m_glyphHeight);
}

Size BitmapFont::calculateTextRectSize(const std::string& text) const
{
    Size size;
    layoutText(text, Fw::AlignTopLeft, nullptr, &size);
    return size;
}

void BitmapFont::fillTextCoords(CoordsBuffer& coords, const std::string& text, const Rect& screenRect, int align,
                                const std::vector<uint32_t>* colors) const
{
    if (screenRect.width() < 0 || screenRect.height() < 0 || !m_texture)
        return;

    // Scratch of this call alone (main thread only): its storage is kept for the next text drawn.
    static std::vector<Point> s_positions;
    std::vector<Point>& positions = s_positions;
    Size box;
    calculateGlyphsPositions(text, align, positions, &box);
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t glyph = static_cast<uint8_t>(text[i]);
        if (glyph < 32)
            continue;

        Rect glyphRect(positions[i], m_glyphsSize[glyph]);
        Rect textureRect = m_glyphsTextureCoords[glyph];

        if (align & Fw::AlignBottom)
            glyphRect.translate(Point(0, screenRect.height() - box.height()));
        else if (align & Fw::AlignVerticalCenter)
            glyphRect.translate(Point(0, (screenRect.height() - box.height()) / 2));
        if (align & Fw::AlignRight)
            glyphRect.translate(Point(screenRect.width() - box.width(), 0));
        else if (align & Fw::AlignHorizontalCenter)
            glyphRect.translate(Point((screenRect.width() - box.width()) / 2, 0));

        if (glyphRect.bottom() < 0 || glyphRect.right() < 0)
            continue;
        if (glyphRect.top() < 0) {
            textureRect.setTop(textureRect.top() - glyphRect.top());
            glyphRect.setTop(0);
        }
        if (glyphRect.left() < 0) {
            textureRect.setLeft(textureRect.left() - glyphRect.left());
            glyphRect.setLeft(0);
        }

        glyphRect.translate(screenRect.topLeft());
        if (!intersects(glyphRect, screenRect))
            continue;
        if (glyphRect.bottom() > screenRect.bottom()) {
            textureRect.setBottom(textureRect.bottom() - (glyphRect.bottom() - screenRect.bottom()));
            glyphRect.setBottom(screenRect.bottom());
        }
        if (glyphRect.right() > screenRect.right()) {
            textureRect.setRight(textureRect.right() - (glyphRect.right() - screenRect.right()));
            glyphRect.setRight(screenRect.right());
        }

        if (colors && i < colors->size())
            coords.addRect(glyphRect, textureRect, (*colors)[i]);
        else
            coords.addRect(glyphRect, textureRect);
    }
}

void BitmapFont::drawText(const std::string& text, const Rect& screenRect, int align) const
{
    static CoordsBuffer s_coords;
    if (!g_painter || !m_texture)
        return;
    s_coords.clear();
    fillTextCoords(s_coords, text, screenRect, align);
    g_painter->drawTextureCoords(s_coords, m_texture);
}

std::string BitmapFont::wrapText(const std::string& text, int maxWidth, std::vector<int>* glyphIndexes) const
{
    const int spacing = m_glyphSpacing.width();
    const Size* sizes = m_glyphsSize.data();
    const std::string_view source(text);
    std::array<int, 256> advanceAndSpacing{};
    for (int glyph = 32; glyph < 256; ++glyph)
        advanceAndSpacing[size_t(glyph)] = sizes[glyph].width() + spacing;

    // The output is the source with some spaces turned into line feeds and hyphens added inside words
    // that were cut: whole words are copied as source ranges, a line at a time.
    std::string result;
    result.reserve(text.size() + 16);
    std::vector<int> indexes;
    if (glyphIndexes)
        indexes.reserve(text.size() + 16);
    size_t pendingStart = 0, pendingEnd = 0; // source bytes placed but not yet copied
    const auto flush = [&] {
        result.append(source.substr(pendingStart, pendingEnd - pendingStart));
        if (glyphIndexes) {
            const size_t at = indexes.size();
            indexes.resize(at + pendingEnd - pendingStart);
            std::iota(indexes.begin() + std::ptrdiff_t(at), indexes.end(), int(pendingStart));
        }
        pendingStart = pendingEnd;
    };

    TextWidth line(sizes, spacing);
    bool lineEmpty = true;
    // A whole word (or a word's last piece) is followed by the source's space. A piece cut from a word
    // is followed by an added hyphen and space, or, where a hyphen could not make its line fit, by an
    // added line feed: a hyphen there would fit no line, and each later wrap would cut it off again.
    enum class Record
    {
        Word,
        Hyphenated,
        Bare
    };
    // A record onto the line when it fits, else onto a new line; `measured` is its width alone, hyphen
    // included. Only the record's first line meets the line before it: its other lines, and lines
    // that ended at line feeds before it, are as wide wherever the record goes, so a break for them
    // would gain nothing.
    const auto place = [&](size_t start, size_t length, Record kind, const TextWidth& measured) {
        const std::string_view bytes = source.substr(start, length);
        int joinedWidth;
        if (measured.hasLineFeed()) {
            TextWidth joined = line.currentLine();
            joined.append(bytes.substr(0, bytes.find('\n')));
            joinedWidth = joined.width();
        } else {
            joinedWidth = line.lineWith(measured);
        }
        if (joinedWidth > maxWidth && !lineEmpty) {
            flush();
            result.back() = '\n';
            line = measured;
        } else if (measured.hasLineFeed()) {
            line.append(bytes);
            if (kind == Record::Hyphenated)
                line.append('-');
        } else {
            line.append(measured);
        }
        if (kind == Record::Word) {
            line.append(' ');
            lineEmpty = false;
            pendingEnd = start + length + (start + length < source.size() ? 1 : 0);
            return;
        }
        flush();
        result.append(bytes);
        result.append(kind == Record::Hyphenated ? "- " : "\n");
        if (glyphIndexes) {
            for (size_t i = start; i < start + length; ++i)
                indexes.push_back(int(i));
            indexes.insert(indexes.end(), kind == Record::Hyphenated ? 2 : 1, -1);
        }
        pendingStart = pendingEnd = start + length;
        if (kind == Record::Hyphenated) {
            line.append(' ');
            lineEmpty = false;
        } else {
            line = TextWidth(sizes, spacing);
            lineEmpty = true;
        }
    };

    const bool anyLineFeed = source.find('\n') != std::string_view::npos;
    size_t wordStart = 0;
    while (true) {
        // Finding the word's end and measuring it is one pass: each byte adds its advance and the
        // spacing, and the spacing after the last byte is taken off at the end.
        size_t wordEnd = wordStart;
        int wordWidth = 0;
        uint8_t last = 0;
        bool lineFeed = false;
        while (wordEnd < source.size() && source[wordEnd] != ' ') {
            last = static_cast<uint8_t>(source[wordEnd++]);
            wordWidth += advanceAndSpacing[last];
        }
        lineFeed = anyLineFeed && source.substr(wordStart, wordEnd - wordStart).find('\n') != std::string_view::npos;
        TextWidth word(sizes, spacing);
        if (lineFeed)
            word.append(source.substr(wordStart, wordEnd - wordStart));
        else
            word =
                TextWidth::ofLine(sizes, spacing, wordWidth - (last >= 32 ? spacing : 0), last, wordEnd == wordStart);

        if (word.width() <= maxWidth) {
            place(wordStart, wordEnd - wordStart, Record::Word, word);
        } else {
            // Cut into pieces, each measured as it grows, so that a long word costs one more pass. Only
            // the piece's current line counts: the lines before it ended at line feeds of the word.
            size_t pieceStart = wordStart;
            TextWidth piece(sizes, spacing);
            const auto cut = [&](size_t at, Record kind) {
                place(pieceStart, at - pieceStart, kind, piece);
                pieceStart = at;
                piece = TextWidth(sizes, spacing);
            };
            bool lineHasGlyph = false; // on the piece's current line
            for (size_t i = wordStart; i < wordEnd; ++i) {
                const uint8_t byte = static_cast<uint8_t>(source[i]);
                // A cut before a line feed, or before the first glyph of a line, would leave a line
                // without a glyph: a lone hyphen or nothing.
                if (byte != '\n' && lineHasGlyph) {
                    // No hyphen follows the byte when nothing can come after it on its line.
                    const bool hyphen = i + 1 < wordEnd && source[i + 1] != '\n';
                    if (piece.lineWith(byte, hyphen) > maxWidth) {
                        if (piece.lineWith('-', false) <= maxWidth) {
                            piece.append('-');
                            cut(i, Record::Hyphenated);
                        } else if (piece.lineWith(byte, false) > maxWidth) {
                            // Not even a hyphen fits after the piece: it ends bare, as wide as it grew.
                            cut(i, Record::Bare);
                        }
                    }
                }
                piece.append(byte);
                lineHasGlyph = byte == '\n' ? false : lineHasGlyph || byte >= 32;
            }
            place(pieceStart, wordEnd - pieceStart, Record::Word, piece);
        }
        if (wordEnd >= source.size())
            break;
        wordStart = wordEnd + 1;
    }
    flush();

    if (glyphIndexes)
        *glyphIndexes = std::move(indexes);
    return result;
}
