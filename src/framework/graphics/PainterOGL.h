#pragma once

#include "framework/graphics/Painter.h"

/// The painter's state handling over OpenGL ES 2: every setter compares before it touches GL, and the
/// ones that change how pixels land end the current batch first.
class PainterOGL : public Painter
{
public:
    PainterOGL();

    void bind() override { refreshState(); }
    void saveState() override;
    void saveAndResetState() override;
    void restoreSavedState() override;
    void clear(const Color& color) override;
    void setTexture(Texture* texture) override;
    void setClipRect(const Rect& clipRect) override;
    void setAlphaWriting(bool enable) override;
    void setBlendEquation(BlendEquation blendEquation) override;
    void setShaderProgram(PainterShaderProgram* shaderProgram) override;
    void scale(float x, float y) override;
    void translate(float x, float y) override;
    void rotate(float x, float y, float angle) override;
    void rotate(float angle) override;
    void setResolution(const Size& resolution) override;
    void setCompositionMode(CompositionMode compositionMode) override;
    void pushTransformMatrix() override;
    void popTransformMatrix() override;
    void refreshState() override;
    void setTransformMatrix(const Matrix3& transformMatrix) override;
    void setProjectionMatrix(const Matrix3& projectionMatrix) override { m_projectionMatrix = projectionMatrix; }
    void setTextureMatrix(const Matrix3& textureMatrix) override { m_textureMatrix = textureMatrix; }

    /// Pixel (0, 0) at the top-left corner of a viewport of that size, y growing downwards.
    static Matrix3 projectionFor(const Size& resolution);

protected:
    void resetState();
    void updateGlCompositionMode();
    void updateGlBlendEquation();
    void updateGlClipRect();
    void updateGlAlphaWriting();
    void updateGlViewport();
};
