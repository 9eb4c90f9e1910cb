/*
 * Checks the sound manager as a whole: opening a device or doing without one, playing cached and
 * streamed files, the pacing of the poll, switching audio off and on, and shutting down. A cached
 * file plays at once from memory; other files become stream sources whose file is opened by the
 * worker and handed over in a later working poll, which pendingFileCount makes visible. Tests
 * about that handover call g_sounds.poll directly where the fixture's poll, which waits for the
 * worker and moves the clock, would hide the effect.
 */
#include "SoundFixture.h"

#include "framework/sound/SoundChannel.h"
#include "framework/sound/StreamSoundSource.h"
#include "framework/util/exception.h"

#include <chrono>
#include <future>

namespace {

bool isStream(const SoundSourcePtr& source)
{
    // A null source also answers false, so a test that expects false should check the pointer
    // first.
    return std::dynamic_pointer_cast<StreamSoundSource>(source) != nullptr;
}

} // namespace

TEST_F(SoundTest, DeviceThatCannotOpenLeavesTheProgramRunningSilently)
{
    // Replaces the driver chosen in SetUp, which works only while no OpenAL call in this process
    // has read the configuration yet.
    setenv("ALSOFT_DRIVERS", "no-such-driver", 1);
    writeOgg("tone.ogg", 1, 4000);

    g_sounds.init();
    EXPECT_TRUE(logged(Fw::LogError, "unable to open audio device"));
    EXPECT_FALSE(g_sounds.isAudioEnabled());

    EXPECT_EQ(g_sounds.play("tone", 0, 0), nullptr);
    EXPECT_NO_THROW(g_sounds.preload("tone"));
    // Preloading still looks for the file without a device, so a wrong name is reported either
    // way.
    EXPECT_THROW(g_sounds.preload("missing"), stdext::exception);
    const SoundChannelPtr channel = g_sounds.getChannel(1);
    EXPECT_EQ(channel->play("tone", 0, 0), nullptr);
    channel->enqueue("tone", 0, 0);
    poll();
    poll();
    EXPECT_EQ(channel->getCurrentSource(), nullptr);
    EXPECT_EQ(g_sounds.pendingFileCount(), 0u);
    EXPECT_TRUE(g_sounds.getSources().empty());
    g_sounds.stopAll();
    g_sounds.disableAudio();
    g_sounds.enableAudio();
    EXPECT_FALSE(g_sounds.isAudioEnabled());
}

TEST_F(SoundTest, DefaultDeviceOpensOnTheNullOutput)
{
    writeOgg("tone.ogg", 1, 44100);
    g_sounds.init();
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    // One second of mono is 88,200 bytes, under the preload limit, so play needs neither worker
    // nor poll.
    g_sounds.preload("tone");
    const SoundSourcePtr source = g_sounds.play("tone", 0, 0.5f);
    ASSERT_TRUE(source);
    // The null output plays in real time; a loaded machine may already have played the second.
    EXPECT_NE(alState(source), AL_INITIAL);
    EXPECT_FLOAT_EQ(alGain(source), 0.5f);

    // TearDown terminates the manager again, so a second call has to be accepted.
    g_sounds.terminate();
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_EQ(g_sounds.play("tone", 0, 0), nullptr);
}

TEST_F(SoundTest, PollWorksAtMostEveryHundredMilliseconds)
{
    openLoopback();
    writeOgg("music.ogg", 2, 20000);
    g_sounds.poll(); // works: the first frame is long past the last update
    const auto stream = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play("music", 0, 0));
    ASSERT_TRUE(stream);

    // The first poll worked at 1000 ms on the manual clock. This one comes at 1099, the next at
    // 1049 and the last at 1100, exactly one interval after the first, which is enough.
    advance(99);
    g_sounds.poll();
    EXPECT_TRUE(stream->isWaitingFile());
    EXPECT_EQ(g_sounds.pendingFileCount(), 1u);

    advance(-50); // a clock that went back does nothing either
    g_sounds.poll();
    EXPECT_TRUE(stream->isWaitingFile());

    // Waiting here makes sure the file is ready, so the clock alone decides what the last poll
    // does.
    finishLoads();
    advance(51);
    g_sounds.poll();
    EXPECT_FALSE(stream->isWaitingFile());
    EXPECT_EQ(g_sounds.pendingFileCount(), 0u);
    EXPECT_EQ(alState(stream), AL_PLAYING);
}

TEST_F(SoundTest, PlayGainAndFade)
{
    openLoopback();
    writeOgg("tone.ogg", 1, 4000);
    g_sounds.preload("tone");

    struct Case
    {
        float fadeTime;
        float gain;
        float startGain;
    };
    const Case cases[] = {
        {0, 0, 1.0f},     // 0 means full gain
        {0, 0.3f, 0.3f},  // no fade: the gain at once
        {-1, 0.3f, 0.3f}, // a negative fade is none
        {2, 0.3f, 0.0f},  // a fade in starts silent
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.fadeTime << " s, gain " << c.gain);
        const SoundSourcePtr source = g_sounds.play("tone", c.fadeTime, c.gain);
        ASSERT_TRUE(source);
        EXPECT_FLOAT_EQ(alGain(source), c.startGain);
        // A relative source is placed with respect to the listener, so moving the listener does
        // not change how it sounds.
        ALint relative = 0;
        alGetSourcei(source->getSourceId(), AL_SOURCE_RELATIVE, &relative);
        EXPECT_EQ(relative, AL_TRUE);
    }
}

TEST_F(SoundTest, PreloadCachesFilesUpToTheLimit)
{
    openLoopback();
    writeOgg("small.ogg", 1, SoundManager::kMaxPreloadSize / 2);     // 100,000 bytes
    writeOgg("large.ogg", 1, SoundManager::kMaxPreloadSize / 2 + 1); // 100,002 bytes

    g_sounds.preload("small");
    // Names work with or without the extension and the leading slash. The large file is one 16-bit
    // sample over the limit, so preload returns without caching it and without throwing.
    g_sounds.preload("large.ogg");

    const SoundSourcePtr small = g_sounds.play("small", 0, 0);
    ASSERT_TRUE(small);
    EXPECT_FALSE(isStream(small));
    EXPECT_EQ(g_sounds.pendingFileCount(), 0u); // no worker task for a cached file

    const SoundSourcePtr large = g_sounds.play("/large", 0, 0);
    ASSERT_TRUE(large);
    EXPECT_TRUE(isStream(large));
    EXPECT_EQ(g_sounds.pendingFileCount(), 1u);
}

TEST_F(SoundTest, PreloadDecodesOnceAndReportsBadFiles)
{
    openLoopback();
    writeOgg("tone.ogg", 1, 4000);
    g_sounds.preload("tone");
    writeFile("tone.ogg", "not a sound"); // a second decode would now throw
    EXPECT_NO_THROW(g_sounds.preload("tone"));

    writeFile("wave.ogg", "RIFF....WAVE");
    try {
        g_sounds.preload("wave");
        FAIL() << "a file that is not Ogg was preloaded";
    } catch (const stdext::exception& e) {
        EXPECT_EQ(std::string(e.what()), "unknown sound file format /wave.ogg");
    }
    EXPECT_THROW(g_sounds.preload("missing"), stdext::exception);

    // Six channels cannot be buffered: nothing is cached and the file streams.
    writeOgg("six.ogg", 6, 2000);
    // 2000 frames of six channels are 24,000 bytes, well under the limit, so it is the channel
    // count that keeps the file out of the cache.
    g_sounds.preload("six");
    EXPECT_TRUE(isStream(g_sounds.play("six", 0, 0)));
}

TEST_F(SoundTest, DisabledAudioPlaysNothingAndStopsWhatPlays)
{
    openLoopback();
    writeOgg("tone.ogg", 1, 40000);
    writeOgg("music.ogg", 2, 20000);
    g_sounds.preload("tone");

    const SoundSourcePtr tone = g_sounds.play("tone", 0, 0);
    // Not preloaded, so its file has not been handed over yet when audio goes off.
    const SoundSourcePtr loading = g_sounds.play("music", 0, 0);
    ASSERT_TRUE(tone && loading);

    g_sounds.disableAudio();
    EXPECT_FALSE(g_sounds.isAudioEnabled());
    EXPECT_EQ(alState(tone), AL_STOPPED);
    EXPECT_EQ(g_sounds.play("tone", 0, 0), nullptr);

    poll(); // the stream's file arrives after audio went off: it stays silent
    EXPECT_NE(alState(loading), AL_PLAYING);
    EXPECT_TRUE(g_sounds.getSources().empty());

    g_sounds.setAudioEnabled(true);
    EXPECT_TRUE(g_sounds.isAudioEnabled());
    poll();
    EXPECT_TRUE(g_sounds.getSources().empty()); // nothing restarts by itself
    EXPECT_TRUE(g_sounds.play("tone", 0, 0));
}

TEST_F(SoundTest, StopAllStopsSourcesAndEmptiesChannels)
{
    openLoopback();
    writeOgg("tone.ogg", 1, 40000);
    g_sounds.preload("tone");

    const SoundSourcePtr first = g_sounds.play("tone", 0, 0);
    const SoundSourcePtr second = g_sounds.play("tone", 0, 0);
    const SoundChannelPtr channel = g_sounds.getChannel(3);
    EXPECT_EQ(g_sounds.getChannel(3), channel);
    channel->enqueue("tone", 0, 0);
    channel->enqueue("tone", 0, 0);
    poll();
    ASSERT_TRUE(channel->getCurrentSource());
    // Two direct plays and the channel's current source make three; the channel's second entry
    // waits its turn.
    EXPECT_EQ(g_sounds.getSources().size(), 3u);

    g_sounds.stopAll();
    EXPECT_EQ(alState(first), AL_STOPPED);
    EXPECT_EQ(alState(second), AL_STOPPED);
    EXPECT_EQ(channel->getQueueSize(), 0u);
    EXPECT_EQ(channel->getCurrentSource(), nullptr);
    EXPECT_EQ(g_sounds.getSources().size(), 3u); // dropped by the next poll
    poll();
    EXPECT_TRUE(g_sounds.getSources().empty());
}

TEST_F(SoundTest, TerminateDoesNotHangOnALoadThatNeverRuns)
{
    openLoopback();
    writeOgg("music.ogg", 2, 20000);
    g_asyncDispatcher.terminate(); // the worker stops before sound, as at shut-down
    ASSERT_TRUE(g_sounds.play("music", 0, 0));

    // Measured in real time, since the manual clock stands still. The bound catches a terminate
    // that waits out a long timeout.
    const auto start = std::chrono::steady_clock::now();
    g_sounds.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(g_sounds.pendingFileCount(), 0u);
}

TEST_F(SoundTest, PollTakesOnlyLoadsThatHaveFinished)
{
    openLoopback();
    writeOgg("music.ogg", 2, 20000);
    std::promise<void> release;
    // Keeps the worker busy until release is set. Sharing the future makes the closure copyable,
    // and if an assertion leaves the test early, destroying the promise also frees the worker.
    g_asyncDispatcher.dispatch([gate = release.get_future().share()] { gate.wait(); });
    const auto stream = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play("music", 0, 0));
    ASSERT_TRUE(stream);

    // The fixture's poll would deadlock here: it waits for the worker, which waits for release.
    advance(SoundManager::kPollInterval);
    g_sounds.poll(); // the load waits behind a busy worker; the frame goes on without it
    EXPECT_TRUE(stream->isWaitingFile());
    EXPECT_EQ(g_sounds.pendingFileCount(), 1u);

    release.set_value();
    poll();
    EXPECT_FALSE(stream->isWaitingFile());
    EXPECT_EQ(g_sounds.pendingFileCount(), 0u);

    // A worker that has stopped never runs the load: it stays pending instead of hanging the frame.
    g_asyncDispatcher.terminate();
    const auto orphan = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play("music", 0, 0));
    ASSERT_TRUE(orphan);
    // The fixture's poll needs a running worker, so the clock and the manager are again driven by
    // hand.
    advance(SoundManager::kPollInterval);
    g_sounds.poll();
    EXPECT_TRUE(orphan->isWaitingFile());
    EXPECT_EQ(g_sounds.pendingFileCount(), 1u);
}
