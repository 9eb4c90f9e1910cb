/*
 * Plays generated Ogg Vorbis files through the sound binding on a null audio driver, so no audio
 * hardware is needed. SetUp writes a short sound, one long enough to stream and a file that is not
 * a sound, then starts the sound service and registers its segment. After the script ends, the
 * test fetches the sources it left in globals and checks their final state.
 */
#include "IoLuaApiFixture.h"

#include "framework/core/AsyncDispatcher.h"
#include "framework/luaapi/FrameworkLuaApiSegments.h"
#include "framework/platform/Platform.h"
#include "framework/resources/ResourceManager.h"
#include "framework/sound/SoundManager.h"
#include "framework/sound/SoundSource.h"

#include "support/OggVorbisWriter.h"
#include "support/TempDir.h"

#include <cstdlib>

namespace {

class SoundLuaApiTest : public IoLuaApiTest
{
protected:
    void SetUp() override
    {
        // Before the first OpenAL call: the library reads its configuration then.
        setenv("ALSOFT_DRIVERS", "null", 1);
        g_resources.init(g_platform.getProgramFile(), "velmora");
        ASSERT_TRUE(g_resources.addSearchPath(m_temp.path().string()));
        g_asyncDispatcher.init();
        // One channel of 4,410 frames at 44,100 Hz lasts 0.1 s and takes 8,820 bytes at 16 bits a
        // sample.
        writeFile(m_temp.path() / "short.ogg", makeOggVorbis(1, 44100, 4410));
        // 120,000 decoded bytes: more than a preload may cache, so it streams.
        writeFile(m_temp.path() / "long.ogg", makeOggVorbis(2, 44100, 30000));
        writeFile(m_temp.path() / "notogg.ogg", "plain text, not a sound");
        g_sounds.init();
        IoLuaApiTest::SetUp();
        luaapi::registerSound(g_lua);
    }

    void TearDown() override
    {
        // Shutdown runs in the reverse order of SetUp, so the sound service ends while the worker
        // and the resources are still up.
        IoLuaApiTest::TearDown();
        g_sounds.terminate();
        g_asyncDispatcher.terminate();
        g_resources.terminate();
    }

    static SoundSourcePtr globalSource(const std::string& name)
    {
        g_lua.getGlobal(name);
        return g_lua.popValue<SoundSourcePtr>();
    }

    TempDir m_temp;
};

} // namespace

TEST_F(SoundLuaApiTest, AScriptPlaysPreloadsAndDrivesChannels)
{
    runScript("sound.lua");

    const SoundSourcePtr effect = globalSource("effect");
    const SoundSourcePtr music = globalSource("music");
    // Checked before use, since the lines below dereference both pointers.
    ASSERT_TRUE(effect && music);
    EXPECT_FLOAT_EQ(effect->getGain(), 1.0f);
    EXPECT_FLOAT_EQ(music->getGain(), 0.5f);
    // Turning audio off stopped what was playing.
    EXPECT_FALSE(effect->isPlaying());
    EXPECT_FALSE(music->isBuffering());
}
