/*
 * Fills the game's footprint, outfit effect and title shader registries with small GLSL programs
 * and checks building, lookup, replacement and lifetime. Adding a record builds its program at
 * once, so a GL context must already exist. Lists come back in id order, and a search by title
 * name takes the first match in that order. Programs are shared: removing a record ends only the
 * registry's hold on its program, and a creature that was given it keeps it. GameWorldHooks leads
 * drawing code to the same records.
 */
#include "GameTestSupport.h"

#include "client/world/Creature.h"

#include "framework/graphics/GlFixture.h"
#include "framework/graphics/PainterShaderProgram.h"

#include <gtest/gtest.h>

using namespace gametest;

namespace {

// Paints every covered pixel pure green, so a single pixel tells whether this program did the
// drawing.
constexpr const char* kGreen = "void main() { gl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }";
// Uses an undeclared identifier, which GLSL rejects when the shader is compiled.
constexpr const char* kBroken = "void main() { gl_FragColor = undefinedThing; }";

/// The game's shader registries on the offscreen GL context: each record's program is compiled,
/// linked and drawn with.
class GameShadersTest : public GlFixture
{
protected:
    GameHarness harness;
    // Refers into the harness, which has to stay declared above it because members are initialised
    // in declaration order.
    Game& game = harness.game;
};

TEST_F(GameShadersTest, AFootprintsProgramIsCompiledLinkedAndDraws)
{
    std::vector<std::string> textureFiles;
    // The source is asked while addFootprint runs, so it is set before the adds. It captures a
    // local vector by reference and is therefore taken away again before the test ends.
    PainterShaderProgram::setTextureSource([&](const std::string& file) {
        textureFiles.push_back(file);
        return makeSolidTexture(2, 2, {255, 255, 255, 255});
    });
    game.addFootprint(7, "sand", kPlainVertexShader, kGreen, "/images/sand");
    game.addFootprint(8, "snow", kPlainVertexShader, kGreen, "");
    PainterShaderProgram::setTextureSource(nullptr);

    const Footprint* sand = game.getFootprint(7);
    ASSERT_TRUE(sand);
    EXPECT_EQ(sand->id, 7u);
    EXPECT_EQ(sand->name, "sand");
    ASSERT_TRUE(sand->program);
    EXPECT_TRUE(sand->program->isLinked());
    EXPECT_EQ(sand->program->getShaders().size(), 2u);
    EXPECT_EQ(sand->program->getMultiTextures().size(), 1u);
    EXPECT_EQ(textureFiles, std::vector<std::string>{"/images/sand"}) << "an empty file name loads nothing";
    EXPECT_TRUE(game.getFootprint(8)->program->getMultiTextures().empty());
    EXPECT_EQ(game.getFootprint(9), nullptr);

    // A black background lets the pixel at (40, 40), outside the rectangle, show that the drawing
    // stayed within its bounds.
    g_painter->clear(Color(0, 0, 0));
    g_painter->setShaderProgram(sand->program.get());
    g_painter->drawFilledRect(Rect(10, 10, 20, 20));
    // The painter was given a raw pointer that owns nothing, so it is cleared before the record's
    // program can go away.
    g_painter->setShaderProgram(nullptr);
    // Waits until the drawing is complete before pixels are read back.
    gl().finish();
    EXPECT_TRUE(near(pixel(15, 15), {0, 255, 0, 255}));
    EXPECT_TRUE(near(pixel(40, 40), {0, 0, 0, 255}));
    EXPECT_TRUE(logSince().empty());
}

TEST_F(GameShadersTest, ABrokenProgramIsReportedAndItsRecordKept)
{
    game.addOutfitEffect(3, "glow", true, kPlainVertexShader, kBroken, "");
    EXPECT_TRUE(logged("failed to compile shader:"));
    const OutfitEffect* glow = game.getOutfitEffect(3);
    // A failed compile does not refuse the record. Its program pointer is set but unlinked, so a
    // null check alone does not tell whether it can draw.
    ASSERT_TRUE(glow);
    EXPECT_TRUE(glow->composition);
    EXPECT_FALSE(glow->program->isLinked());
}

TEST_F(GameShadersTest, ANewRecordUnderAnIdReplacesAndFreesTheOld)
{
    game.addFootprint(5, "first", kPlainVertexShader, kGreen, "");
    // A weak pointer does not keep the program alive, so it expires only if the registry was the
    // last owner.
    const std::weak_ptr<PainterShaderProgram> first = game.getFootprint(5)->program;
    game.addFootprint(5, "second", kPlainVertexShader, kGreen, "");
    // Added last but with the lowest id, to show that the list follows ids and not the order of
    // adding.
    game.addFootprint(2, "low", kPlainVertexShader, kGreen, "");
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(game.getFootprintList(), (Game::ShaderList{{2, "low"}, {5, "second"}}));

    game.addOutfitEffect(9, "b", false, kPlainVertexShader, kGreen, "");
    game.addOutfitEffect(4, "a", false, kPlainVertexShader, kGreen, "");
    EXPECT_EQ(game.getOutfitEffectList(), (Game::ShaderList{{4, "a"}, {9, "b"}}));
}

TEST_F(GameShadersTest, TitleShadersAreFoundByNameIgnoringCase)
{
    game.addTitleShader(4, "silver", false, kPlainVertexShader, kGreen, "");
    game.addTitleShader(2, "gold", true, kPlainVertexShader, kGreen, "");
    game.addTitleShader(3, "Gold", false, kPlainVertexShader, kGreen, "");

    // The whole name has to match: neither the longer "GOLDEN" nor the shorter "gol" finds "gold".
    // "GOLD" fits ids 2 and 3, and the lower one wins.
    const struct
    {
        const char* name;
        int foundId; ///< 0 for none
    } cases[] = {{"GOLD", 2}, {"gold", 2}, {"GOLDEN", 0}, {"gol", 0}, {"SilVer", 4}, {"", 0}};
    for (const auto& c : cases) {
        const TitleShader* found = game.findTitleShader(c.name);
        EXPECT_EQ(found ? int(found->id) : 0, c.foundId) << c.name;
        // Looking up the program by name has to agree with looking up the record, including null
        // for no match.
        EXPECT_EQ(game.getTitleShaderProgram(c.name), found ? found->program : nullptr) << c.name;
    }
    EXPECT_TRUE(game.getTitleShader(2)->flag);

    game.removeTitleShader(2);
    // An id that is not registered is ignored.
    game.removeTitleShader(99);
    EXPECT_EQ(game.findTitleShader("GOLD")->id, 3u) << "the next in id order";
    EXPECT_EQ(game.getTitleShaderList(), (Game::ShaderList{{3, "Gold"}, {4, "silver"}}));
}

TEST_F(GameShadersTest, TheWorldsDrawingReachesTheRegistriesThroughItsHooks)
{
    game.addFootprint(7, "sand", kPlainVertexShader, kGreen, "");
    game.addOutfitEffect(3, "glow", true, kPlainVertexShader, kGreen, "");
    game.addOutfitEffect(4, "tint", false, kPlainVertexShader, kGreen, "");
    game.addTitleShader(2, "Gold", false, kPlainVertexShader, kGreen, "");
    const GameWorldHooks hooks(game);

    bool multiply = false;
    EXPECT_EQ(hooks.getOutfitEffectProgram(3, multiply), game.getOutfitEffect(3)->program);
    EXPECT_TRUE(multiply);
    // The flag is true from the lookup before, so false here shows that the hook writes it both
    // ways and does not just leave it alone.
    EXPECT_EQ(hooks.getOutfitEffectProgram(4, multiply), game.getOutfitEffect(4)->program);
    EXPECT_FALSE(multiply);
    EXPECT_EQ(hooks.getOutfitEffectProgram(5, multiply), nullptr);
    EXPECT_EQ(hooks.getFootprintProgram(7), game.getFootprint(7)->program);
    EXPECT_EQ(hooks.getFootprintProgram(8), nullptr);
    EXPECT_EQ(hooks.getTitleShaderProgram("GOLD"), game.getTitleShader(2)->program);
    EXPECT_EQ(hooks.getTitleShaderProgram("silver"), nullptr);
    EXPECT_EQ(hooks.getFootprintTexture(0), nullptr) << "no pictures before the game starts";
}

TEST_F(GameShadersTest, ACreatureKeepsTheTitleShaderProgramItWasGiven)
{
    // Connects the game to the world's hooks, through which the creature turns a title name into a
    // program.
    game.init();
    game.addTitleShader(2, "Gold", false, kPlainVertexShader, kGreen, "");
    const PainterShaderProgramPtr gold = game.getTitleShader(2)->program;
    const auto creature = std::make_shared<Creature>();
    // Known and unknown names alternate, so a failed lookup has to clear the program held from the
    // name before it.
    const struct
    {
        const char* name;
        bool found;
    } cases[] = {{"gold", true}, {"Sparkle", false}, {"GOLD", true}, {"", false}};
    for (const auto& c : cases) {
        creature->setTitleShader(c.name);
        EXPECT_EQ(creature->getTitleShader(), c.found ? gold : nullptr) << c.name;
    }

    // The game's list changes later: the title keeps the program it was given.
    creature->setTitleShader("Gold");
    game.removeTitleShader(2);
    // Same name but a program of its own, so comparing with the first program tells the two apart.
    game.addTitleShader(3, "Gold", false, kPlainVertexShader, kGreen, "");
    EXPECT_EQ(creature->getTitleShader(), gold);
    game.terminate();
}

TEST_F(GameShadersTest, TheRegistriesOutliveTheGamesResetButNotItsEnd)
{
    game.addFootprint(1, "f", kPlainVertexShader, kGreen, "");
    game.addOutfitEffect(1, "o", false, kPlainVertexShader, kGreen, "");
    game.addTitleShader(1, "t", false, kPlainVertexShader, kGreen, "");
    game.addNameAlias("ann", "A");
    game.resetGameStates();
    EXPECT_TRUE(game.getFootprint(1) && game.getOutfitEffect(1) && game.getTitleShader(1));

    // Unlike the reset above, this empties all three shader registries.
    game.terminate();
    EXPECT_EQ(game.getFootprint(1), nullptr);
    EXPECT_EQ(game.getOutfitEffect(1), nullptr);
    EXPECT_EQ(game.getTitleShader(1), nullptr);
    EXPECT_TRUE(game.getFootprintList().empty());
    EXPECT_EQ(game.getNameAlias("ann"), "A") << "aliases stay until scripts clear them";
}

} // namespace
