#pragma once

#include "framework/graphics/PainterOGL.h"

#include <memory>

/// The painter's drawing operations and its five shader programs. A primitive goes to the batch when
/// batching is in effect and nothing forbids it; otherwise it is drawn at once from the scratch buffer.
class PainterOGL2 : public PainterOGL
{
public:
    /// Builds and links the five programs; needs a current GL context.
    PainterOGL2();
    ~PainterOGL2() override;

    void bind() override;
    void unbind() override;

    void drawCoords(CoordsBuffer& coordsBuffer, DrawMode drawMode = DrawMode_Triangles) override;
    void drawFillCoords(CoordsBuffer& coordsBuffer) override;
    void drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture,
                           DrawMode drawMode = DrawMode_Triangles) override;
    void drawUpsideDownTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawRepeatedTexturedRect(const Rect& dest, const TexturePtr& texture, const Rect& src) override;
    void drawFilledRect(const Rect& dest) override;
    void drawFilledTriangle(const Point& a, const Point& b, const Point& c) override;
    void drawBoundingRect(const Rect& dest, int innerLineWidth = 1) override;
    void drawFillCoords(CoordsBuffer& coordsBuffer, const Point& offset) override;
    void drawTextureCoords(CoordsBuffer& coordsBuffer, const TexturePtr& texture, const Point& offset) override;

    /// True when a primitive may go to the batch: batching in effect, no custom program, and a
    /// transform without rotation (the batch applies translation and scale itself).
    bool canBatch() const;

    PainterShaderProgram* getDrawTexturedProgram() const { return m_drawTexturedProgram.get(); }
    PainterShaderProgram* getDrawTexturedColoredProgram() const { return m_drawTexturedColoredProgram.get(); }
    PainterShaderProgram* getDrawSolidColorProgram() const { return m_drawSolidColorProgram.get(); }
    PainterShaderProgram* getDrawOffsetTexturedProgram() const { return m_drawOffsetTexturedProgram.get(); }
    PainterShaderProgram* getDrawOffsetSolidColorProgram() const { return m_drawOffsetSolidColorProgram.get(); }

protected:
    void drawTexturedRectFully(const RectF& dest, const TexturePtr& texture, const Rect& src) override;
    void drawTexturedRectFully(const Rect& dest, const TexturePtr& texture, const Rect& src) override;

private:
    /// Both forms of `drawTexturedRect`: a width or height below one draws nothing.
    template <typename R> void drawTexturedQuad(const R& dest, const TexturePtr& texture, const Rect& src);
    PainterShaderProgram* customOr(const PainterShaderProgramPtr& program) const;

    PainterShaderProgram* m_drawProgram = nullptr; ///< the program of the next direct draw
    PainterShaderProgramPtr m_drawTexturedProgram;
    PainterShaderProgramPtr m_drawTexturedColoredProgram;
    PainterShaderProgramPtr m_drawSolidColorProgram;
    PainterShaderProgramPtr m_drawOffsetTexturedProgram;
    PainterShaderProgramPtr m_drawOffsetSolidColorProgram;
    Point m_coordsPosition; ///< the offset of the offset programs during one draw
};
