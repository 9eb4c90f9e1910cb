/*
 * Checks the painter's state handling: saving and restoring, the limits of its stacks, skipping of
 * GL calls that would change nothing, and raw pointers to textures and programs that die. The
 * painter holds such objects by plain pointer, so the tests keep the owning shared pointers
 * themselves and drop them when the cleanup is what they check. Spies on single GL functions tell
 * whether a setter really reached the driver, as the getters alone show only the painter's own
 * record.
 */
#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterOGL.h"
#include "framework/graphics/PainterShaderProgram.h"
#include "support/GlSpy.h"

using PainterStateTest = GlFixture;

TEST_F(PainterStateTest, SaveAndResetThenRestoreBringsBackResolutionProjectionAndViewport)
{
    const auto texture = makeSolidTexture(2, 2, {255, 255, 255, 255});
    // Every value set here differs from what the reset must produce, so one that is missed by the
    // reset or by the restore shows up.
    g_painter->setColor(Color(10, 20, 30));
    g_painter->setOpacity(0.25f);
    g_painter->setCompositionMode(Painter::CompositionMode_Add);
    g_painter->setClipRect(Rect(1, 2, 3, 4));
    g_painter->setTexture(texture.get());
    g_painter->translate(5, 6);
    const Matrix3 projection = g_painter->getProjectionMatrix();
    const Matrix3 transform = g_painter->getTransformMatrix();

    g_painter->saveAndResetState();
    EXPECT_EQ(g_painter->getColor(), Color::white);
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    EXPECT_EQ(g_painter->getCompositionMode(), Painter::CompositionMode_Normal);
    EXPECT_FALSE(g_painter->getClipRect().isValid());
    EXPECT_EQ(g_painter->getTexture(), nullptr);
    EXPECT_EQ(g_painter->getTransformMatrix(), Matrix3());
    EXPECT_EQ(g_painter->getProjectionMatrix(), projection) << "the projection is not reset";

    // What a frame buffer does while it is bound.
    g_painter->setResolution({100, 50});
    EXPECT_EQ(g_painter->getProjectionMatrix(), PainterOGL::projectionFor({100, 50}));

    // Installed only after setResolution(), so the viewport call it holds comes from the restore.
    GlSpy<&GlFunctions::glViewport> viewport;
    g_painter->restoreSavedState();
    EXPECT_EQ(g_painter->getResolution(), Size(800, 600));
    EXPECT_EQ(g_painter->getProjectionMatrix(), projection);
    ASSERT_FALSE(viewport.calls.empty());
    EXPECT_EQ(viewport.calls.back(), std::make_tuple(0, 0, 800, 600));
    EXPECT_EQ(g_painter->getColor(), Color(10, 20, 30));
    EXPECT_EQ(g_painter->getOpacity(), 0.25f);
    EXPECT_EQ(g_painter->getCompositionMode(), Painter::CompositionMode_Add);
    EXPECT_EQ(g_painter->getClipRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(g_painter->getTexture(), texture.get());
    EXPECT_EQ(g_painter->getTransformMatrix(), transform);
    EXPECT_EQ(g_painter->getSavedStateCount(), 0);
}

TEST_F(PainterStateTest, SavedStatesAndTheTransformStackAreBoundChecked)
{
    // Eleven nested saves: the eleventh is refused and logged; its paired restore does nothing, so the
    // ten outer pairs still match.
    for (int depth = 0; depth < 11; ++depth) {
        // The opacity marks each level: 0.0 for the first save, 0.9 for the tenth, 1.0 for the
        // refused eleventh.
        g_painter->setOpacity(depth / 10.0f);
        g_painter->saveState();
    }
    EXPECT_EQ(g_painter->getSavedStateCount(), Painter::kMaxSavedStates);
    EXPECT_TRUE(logged("more than 10 nested saved states"));
    g_painter->restoreSavedState();
    // Still ten: this restore belongs to the refused save and must not take away a state that an
    // outer caller saved.
    EXPECT_EQ(g_painter->getSavedStateCount(), 10);
    g_painter->restoreSavedState();
    EXPECT_EQ(g_painter->getOpacity(), 0.9f);
    // The restore to 0.9 took the tenth state; these nine go down from 0.8 to the 0.0 of the
    // first.
    for (int depth = 0; depth < 9; ++depth)
        g_painter->restoreSavedState();
    EXPECT_EQ(g_painter->getSavedStateCount(), 0);
    EXPECT_EQ(g_painter->getOpacity(), 0.0f);

    // One restore too many is logged and leaves the count at 0 instead of letting it go negative.
    g_painter->restoreSavedState();
    EXPECT_TRUE(logged("restore without a saved state"));
    EXPECT_EQ(g_painter->getSavedStateCount(), 0);

    g_painter->translate(3, 4);
    const Matrix3 moved = g_painter->getTransformMatrix();
    g_painter->pushTransformMatrix();
    g_painter->scale(2, 2);
    g_painter->popTransformMatrix();
    EXPECT_EQ(g_painter->getTransformMatrix(), moved);
    // The stack is empty after the paired pop, so this one must keep the current matrix as it is.
    g_painter->popTransformMatrix();
    EXPECT_TRUE(logged("pop of an empty transform stack"));
    EXPECT_EQ(g_painter->getTransformMatrix(), moved);
}

TEST_F(PainterStateTest, SettersTouchGlOnlyOnChange)
{
    GlSpy<&GlFunctions::glBlendFunc> blendFunc;
    GlSpy<&GlFunctions::glBlendEquation> blendEquation;
    GlSpy<&GlFunctions::glColorMask> colorMask;
    GlSpy<&GlFunctions::glBindTexture> bindTexture;
    const auto a = makeSolidTexture(2, 2, {255, 0, 0, 255});
    // Another width than the first texture, so the two texture matrices differ and a stale one
    // would be noticed.
    const auto b = makeSolidTexture(4, 2, {0, 255, 0, 255});
    // Creating the textures has bound them already; those calls must not count.
    bindTexture.reset();

    // The second round sets the same values again, so any count above 1 below means a setter did
    // not notice that nothing changed.
    for (int i = 0; i < 2; ++i) {
        g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
        g_painter->setBlendEquation(Painter::BlendEquation_Max);
        g_painter->setAlphaWriting(true);
        g_painter->setTexture(a.get());
    }
    EXPECT_EQ(blendFunc.count(), 1u);
    EXPECT_EQ(blendEquation.count(), 1u);
    EXPECT_EQ(colorMask.count(), 1u);
    EXPECT_EQ(bindTexture.count(), 1u);
    EXPECT_EQ(g_painter->getTextureMatrix(), a->getTransformMatrix());
    g_painter->setTexture(b.get());
    EXPECT_EQ(bindTexture.count(), 2u);
    EXPECT_EQ(g_painter->getTextureMatrix(), b->getTransformMatrix()) << "the texture's own matrix";
    g_painter->setTexture(nullptr);
    EXPECT_EQ(bindTexture.count(), 2u) << "unbinding leaves GL as it is";

    // refreshState re-applies everything unconditionally.
    blendFunc.reset();
    g_painter->refreshState();
    EXPECT_EQ(blendFunc.count(), 1u);
    // This spy was not reset: one call from the loop and one from the refresh make 2.
    EXPECT_EQ(blendEquation.count(), 2u);
}

TEST_F(PainterStateTest, ADyingTextureOrProgramLeavesNoPointerBehindInTheStateOrTheSavedStates)
{
    auto texture = makeSolidTexture(2, 2, {255, 255, 255, 255});
    auto program = std::make_shared<PainterShaderProgram>();
    g_painter->setTexture(texture.get());
    g_painter->setShaderProgram(program.get());
    g_painter->saveState();
    // The pointers now sit in both saved states. The reset cleared the current state, so the
    // texture is set once more to have it there as well.
    g_painter->saveAndResetState();
    g_painter->setTexture(texture.get());

    // The last owners go while the painter still holds the pointers, so the objects' end has to
    // clear them everywhere.
    texture.reset();
    program.reset();
    EXPECT_EQ(g_painter->getTexture(), nullptr);
    // The two restores bring back both saved states in turn; a pointer left in either would return
    // as the current one and dangle.
    g_painter->restoreSavedState();
    g_painter->restoreSavedState();
    EXPECT_EQ(g_painter->getTexture(), nullptr);
    EXPECT_EQ(g_painter->getShaderProgram(), nullptr);
}
