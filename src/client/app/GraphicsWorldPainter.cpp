/*
 * Carries out the world's drawing requests by setting painter state, handing over to the thing,
 * creature or font drawing code, and then resetting that state. Colour and shader program go back
 * to fixed values, white and none, not to what the caller had set. Methods that use the painter
 * directly do nothing while there is none.
 */
#include "client/app/GraphicsWorldPainter.h"

#include "client/draw/CreatureDrawing.h"
#include "client/draw/ThingTypeDrawing.h"
#include "client/draw/ThingTypeTextures.h"
#include "client/views/LightView.h"
#include "client/views/ShaderManager.h"

#include "framework/core/const.h"
#include "framework/graphics/BitmapFont.h"
#include "framework/graphics/FontManager.h"
#include "framework/graphics/Painter.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "framework/util/colormatch.h"

void GraphicsWorldPainter::drawThingType(const ThingType& type, const ThingDraw& draw)
{
    if (!g_painter)
        return;
    // A shader that did not build stays filed under its name; the thing is then drawn as if it had
    // none rather than not at all.
    PainterShaderProgramPtr shader;
    if (!draw.shader.empty()) {
        shader = g_shaders.getShader(draw.shader);
        if (shader && !shader->isLinked())
            shader.reset();
    }
    // An untinted thing skips both colour calls and is drawn in whatever colour the painter
    // already holds.
    const bool tinted = !sameColor(draw.color, Color::white);
    if (tinted)
        g_painter->setColor(draw.color);
    if (shader)
        g_painter->setShaderProgram(shader.get());
    thingdraw::drawThingType(type, draw.dest, draw.scaleFactor, draw.layer, draw.xPattern, draw.yPattern, draw.zPattern,
                             draw.animationPhase, draw.lightView, draw.frameGroup);
    // Left set, the program would also apply to whatever is drawn next, and creature outfits would
    // miss their atlas, which is passed over while a program is set.
    if (shader)
        g_painter->setShaderProgram(nullptr);
    if (tinted)
        g_painter->setColor(Color::white);
}

void GraphicsWorldPainter::drawCreature(Creature& creature, const Point& dest, float scaleFactor, bool animate,
                                        LightView* lightView)
{
    // The painter is not tested here because creaturedraw::draw does so before it touches the
    // creature.
    creaturedraw::draw(creature, dest, scaleFactor, animate, lightView);
}

void GraphicsWorldPainter::addLightSource(LightView& view, const Point& center, float scale, const Light& light)
{
    view.addLightSource(center, scale, light);
}

int GraphicsWorldPainter::getExactSize(const ThingType& type, int layer, int xPattern, int yPattern, int zPattern,
                                       int animationPhase, FrameGroupType frameGroup)
{
    return ThingTypeTextures::getExactSize(type, layer, xPattern, yPattern, zPattern, animationPhase, frameGroup);
}

void GraphicsWorldPainter::setOpacity(float opacity)
{
    // Unlike the colour, the opacity is not reset here; it stays until it is set again.
    if (g_painter)
        g_painter->setOpacity(opacity);
}

void GraphicsWorldPainter::drawBoundingRect(const Rect& rect, int innerLineWidth, const Color& color)
{
    if (!g_painter)
        return;
    g_painter->setColor(color);
    g_painter->drawBoundingRect(rect, innerLineWidth);
    g_painter->setColor(Color::white);
}

void GraphicsWorldPainter::drawText(const std::string& text, const std::string& font, const Rect& rect,
                                    const Color& color)
{
    const BitmapFontPtr found = g_fonts.findFontOrDefault(font);
    if (!g_painter || !found)
        return;
    g_painter->setColor(color);
    found->drawText(text, rect, Fw::AlignCenter);
    g_painter->setColor(Color::white);
}
