/*
 * Checks the desktop start of OpenGL without a current context: which version texts are accepted,
 * when the EXT frame buffer functions replace those in the table, and which fatal message ends the
 * program. The tests put their own function pointers into the global table `g_gl` and then call
 * the startup code. Cases that end the program run in a child process, so what they write into the
 * table does not reach the other tests.
 */
#include "framework/graphics/desktop/DesktopGlStartup.h"
#include "framework/graphics/GlStartup.h"
#include "framework/graphics/Graphics.h"
#include "framework/graphics/gl/GlFunctions.h"

#include <gtest/gtest.h>

namespace {

TEST(DesktopGlStartupTest, TheVersionTextMustBeginWithTwoPointZeroOrMore)
{
    const struct
    {
        const char* version;
        bool supported;
    } cases[] = {
        {"1.4", false},
        {"1.4 Mesa 7.0.4", false},
        {"1.99", false},
        {"2.0", true},
        {"2", true},
        {"2.1 Mesa 10.1.3", true},
        {"4.6.0 NVIDIA 535.54.03", true},
        {"4.5 (Compatibility Profile) Mesa 22.3.6", true},
        // A comparison of texts would put it below 2.
        {"10.0", true},
        {"  3.0", true},
        {"", false},
        // A context of the other flavour.
        {"OpenGL ES 3.2 Mesa 22.3.6", false},
    };
    // The major number decides, after any leading blanks and with or without a minor number. Text
    // that starts with something else, or is empty, counts as unsupported.
    for (const auto& c : cases)
        EXPECT_EQ(desktop_gl::isSupportedVersion(c.version), c.supported) << '"' << c.version << '"';
}

/// Entry points that are only compared, never called.
template <int N> void entry() {}

TEST(DesktopGlStartupTest, TheFrameBufferFunctionsComeFromTheExtExtensionOnlyWithoutTheArbOne)
{
    // Each number instantiates a separate function with its own address: 1 to 6 stand for the EXT
    // set, 11 to 16 for the functions already in the table, and 17 for one that must stay
    // untouched.
    const desktop_gl::FramebufferExtEntryPoints ext{&entry<1>, &entry<2>, &entry<3>, &entry<4>, &entry<5>, &entry<6>};
    const struct
    {
        bool hasExt, hasArb, replaced;
    } cases[] = {
        {true, false, true},
        {true, true, false},
        {false, true, false},
        {false, false, false},
    };
    for (const auto& c : cases) {
        // Starting from a fresh table keeps a replacement made in one case from showing up in the
        // next.
        g_gl = GlFunctions{};
        g_gl.glGenFramebuffers = reinterpret_cast<PFNGLGENFRAMEBUFFERSPROC>(&entry<11>);
        g_gl.glDeleteFramebuffers = reinterpret_cast<PFNGLDELETEFRAMEBUFFERSPROC>(&entry<12>);
        g_gl.glBindFramebuffer = reinterpret_cast<PFNGLBINDFRAMEBUFFERPROC>(&entry<13>);
        g_gl.glFramebufferTexture2D = reinterpret_cast<PFNGLFRAMEBUFFERTEXTURE2DPROC>(&entry<14>);
        g_gl.glCheckFramebufferStatus = reinterpret_cast<PFNGLCHECKFRAMEBUFFERSTATUSPROC>(&entry<15>);
        g_gl.glGenerateMipmap = reinterpret_cast<PFNGLGENERATEMIPMAPPROC>(&entry<16>);
        g_gl.glBindTexture = reinterpret_cast<PFNGLBINDTEXTUREPROC>(&entry<17>);

        // The result says whether the table was changed. With neither extension it stays as it
        // was, just as with the ARB one present.
        EXPECT_EQ(desktop_gl::chooseFramebufferEntryPoints(c.hasExt, c.hasArb, ext), c.replaced);
        // These lists and `table` must keep the same order, since they are compared index by
        // index.
        const GlProcAddress extEntries[] = {&entry<1>, &entry<2>, &entry<3>, &entry<4>, &entry<5>, &entry<6>};
        const GlProcAddress coreEntries[] = {&entry<11>, &entry<12>, &entry<13>, &entry<14>, &entry<15>, &entry<16>};
        const GlProcAddress table[] = {reinterpret_cast<GlProcAddress>(g_gl.glGenFramebuffers),
                                       reinterpret_cast<GlProcAddress>(g_gl.glDeleteFramebuffers),
                                       reinterpret_cast<GlProcAddress>(g_gl.glBindFramebuffer),
                                       reinterpret_cast<GlProcAddress>(g_gl.glFramebufferTexture2D),
                                       reinterpret_cast<GlProcAddress>(g_gl.glCheckFramebufferStatus),
                                       reinterpret_cast<GlProcAddress>(g_gl.glGenerateMipmap)};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(table[i], c.replaced ? extEntries[i] : coreEntries[i])
                << "entry " << i << " with EXT " << c.hasExt << ", ARB " << c.hasArb;
        // Nothing else changes.
        EXPECT_EQ(reinterpret_cast<GlProcAddress>(g_gl.glBindTexture), GlProcAddress(&entry<17>));
    }
    // Clears the pointers, whose real signatures do not match their types, so that nothing can
    // call them later.
    g_gl = GlFunctions{};
}

// Ignores which string is asked for and answers each request with the version text.
const GLubyte* versionOneFour(GLenum)
{
    return reinterpret_cast<const GLubyte*>("1.4 Mesa 7.0.4");
}
// A null answer, which glGetString gives when it fails, has to be handled as an unsupported
// version.
const GLubyte* noVersion(GLenum)
{
    return nullptr;
}
// High enough to pass the version check, so that the start goes on to GLEW.
const GLubyte* versionTwoOne(GLenum)
{
    return reinterpret_cast<const GLubyte*>("2.1 Mesa 10.1.3");
}

TEST(DesktopGlStartupDeathTest, BelowOpenGlTwoWithoutAVersionOrWhenGlewFailsTheProgramEnds)
{
    // `fatal` is a regular expression searched for in the child's error output, hence the escaped
    // dots. It may match just a part, as in the second case.
    const struct
    {
        PFNGLGETSTRINGPROC getString;
        const char* fatal;
    } cases[] = {
        {&versionOneFour, "FATAL ERROR: Your device doesn't support OpenGL >= 2\\.0, try to use DX version or install "
                          "graphics drivers\\."},
        {&noVersion, "FATAL ERROR: Your device doesn't support OpenGL >= 2\\.0"},
        // GLEW asks the GL itself, and no context is current here.
        {&versionTwoOne, "FATAL ERROR: Unable to init GLEW: Missing GL version"},
    };
    for (const auto& c : cases) {
        // The block runs in the child process, which must end with exit code 255.
        EXPECT_EXIT(
            {
                g_gl.glGetString = c.getString;
                startGlFlavour();
            },
            ::testing::ExitedWithCode(255), c.fatal);
    }
}

TEST(DesktopGlStartupDeathTest, ADriverBelowOpenGlTwoIsToldSoBeforeItsMissingEntryPointsCount)
{
    // The loader of such a driver gives no OpenGL 2.0 entry points, or nothing at all.
    for (const PFNGLGETSTRINGPROC getString : {&versionOneFour, PFNGLGETSTRINGPROC(nullptr)}) {
        // The table holds glGetString at most. The expected message shows that the version is
        // judged before missing entry points are reported, and that a null glGetString is noticed
        // before it is called.
        EXPECT_EXIT(
            {
                g_gl = GlFunctions{};
                g_gl.glGetString = getString;
                g_graphics.init();
            },
            ::testing::ExitedWithCode(255), "FATAL ERROR: Your device doesn't support OpenGL >= 2\\.0");
    }
}

} // namespace
