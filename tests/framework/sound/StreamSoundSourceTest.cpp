#include "SoundFixture.h"

#include "framework/sound/StreamSoundSource.h"

#include <cmath>

namespace {

/// Stereo 16-bit frames in one stream chunk.
constexpr int kChunkFrames = StreamSoundSource::kChunkSize / 4;

ALint queuedBuffers(const SoundSourcePtr& source)
{
    ALint queued = -1;
    alGetSourcei(source->getSourceId(), AL_BUFFERS_QUEUED, &queued);
    return queued;
}

bool contains(const std::vector<SoundSourcePtr>& sources, const SoundSourcePtr& source)
{
    return std::find(sources.begin(), sources.end(), source) != sources.end();
}

} // namespace

class StreamSoundSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        openLoopback();
    }

    std::shared_ptr<StreamSoundSource> playStream(const std::string& name, float fadeTime = 0, float gain = 0)
    {
        auto source = std::dynamic_pointer_cast<StreamSoundSource>(g_sounds.play(name, fadeTime, gain));
        EXPECT_TRUE(source) << name << " did not give a stream";
        return source;
    }

    /// Plays on, polling every 100 ms as the main loop would, until the stream ends or time runs out;
    /// returns the seconds it sounded.
    double playUntilEnd(const SoundSourcePtr& source, double limit)
    {
        double played = 0;
        while (source->isBuffering() && played < limit) {
            render(0.1);
            played += 0.1;
            poll();
        }
        return played;
    }
};

TEST_F(StreamSoundSourceTest, FileShorterThanAChunkFillsOneBufferAndEnds)
{
    writeOgg("short.ogg", 2, kChunkFrames / 4);
    const auto stream = playStream("short");
    ASSERT_TRUE(stream);
    EXPECT_TRUE(stream->isWaitingFile());
    EXPECT_EQ(queuedBuffers(stream), 0);

    poll(); // the file arrives and the stream starts
    EXPECT_FALSE(stream->isWaitingFile());
    EXPECT_EQ(alState(stream), AL_PLAYING);
    EXPECT_EQ(queuedBuffers(stream), 1);

    const double played = playUntilEnd(stream, 2);
    EXPECT_NEAR(played, 0.2, 0.11); // 0.145 s of sound
    EXPECT_FALSE(contains(g_sounds.getSources(), stream));
    EXPECT_EQ(queuedBuffers(stream), 0);
    EXPECT_FALSE(logged(Fw::LogError, "audio buffer underrun"));
}

TEST_F(StreamSoundSourceTest, LongFileCyclesItsBuffersToTheEnd)
{
    writeOgg("long.ogg", 2, kChunkFrames * 6 + kChunkFrames / 2); // 3.8 s
    const auto stream = playStream("long");
    ASSERT_TRUE(stream);
    poll();
    EXPECT_EQ(queuedBuffers(stream), StreamSoundSource::kStreamBufferCount);

    const double played = playUntilEnd(stream, 10);
    EXPECT_NEAR(played, 3.8, 0.15);
    EXPECT_FALSE(contains(g_sounds.getSources(), stream));
    EXPECT_FALSE(logged(Fw::LogError, "audio buffer underrun"));
}

TEST_F(StreamSoundSourceTest, UnderrunRestartsTheStream)
{
    writeOgg("long.ogg", 2, kChunkFrames * 6 + kChunkFrames / 2);
    const auto stream = playStream("long");
    ASSERT_TRUE(stream);
    poll();

    render(2.5); // the main loop stalled: all four buffers ran out
    ASSERT_EQ(alState(stream), AL_STOPPED);
    poll();
    EXPECT_EQ(logCount(Fw::LogError, "audio buffer underrun"), 1);
    EXPECT_EQ(alState(stream), AL_PLAYING);
    // The rest of the file (2.5 chunks) plays once, without the stale chunks before it.
    EXPECT_EQ(queuedBuffers(stream), 3);
    const double rest = 2.5 * kChunkFrames / kRate;
    EXPECT_NEAR(playUntilEnd(stream, 5), rest, 0.15);
    EXPECT_EQ(logCount(Fw::LogError, "audio buffer underrun"), 1);
}

TEST_F(StreamSoundSourceTest, StopWhileLoadingCancelsTheStart)
{
    writeOgg("music.ogg", 2, 20000);
    const auto stream = playStream("music");
    ASSERT_TRUE(stream);
    stream->stop();
    EXPECT_FALSE(stream->isWaitingFile());

    poll(); // the file arrives after the stop
    EXPECT_TRUE(stream->getSoundFile());
    EXPECT_NE(alState(stream), AL_PLAYING);
    EXPECT_EQ(queuedBuffers(stream), 0);
    EXPECT_FALSE(stream->isBuffering());
    EXPECT_FALSE(contains(g_sounds.getSources(), stream));

    // Asked again, it starts as usual.
    stream->play();
    EXPECT_EQ(alState(stream), AL_PLAYING);
}

TEST_F(StreamSoundSourceTest, PlayAfterTheEndStartsFromTheFirstSample)
{
    writeOgg("short.ogg", 2, kChunkFrames / 4);
    const auto stream = playStream("short");
    ASSERT_TRUE(stream);
    poll();
    playUntilEnd(stream, 2);
    ASSERT_FALSE(stream->isBuffering());

    stream->play();
    EXPECT_EQ(alState(stream), AL_PLAYING);
    EXPECT_EQ(queuedBuffers(stream), 1);
    // The manager has let go of it; the test updates it in its place.
    double played = 0;
    for (; stream->isBuffering() && played < 2; played += 0.1) {
        render(0.1);
        stream->update();
    }
    EXPECT_NEAR(played, 0.2, 0.11); // the whole file again
}

TEST_F(StreamSoundSourceTest, FadeInCountsFromTheStartNotFromTheFileArriving)
{
    writeOgg("music.ogg", 2, 20000);

    const auto slow = playStream("music", 1.0f, 0.8f);
    ASSERT_TRUE(slow);
    advance(500);
    slow->update(); // still waiting: the fade is not applied yet
    EXPECT_EQ(slow->getGain(), 0.0f);

    const auto quick = playStream("music", 0.05f, 0.8f);
    ASSERT_TRUE(quick);
    poll(); // 100 ms later both files arrive; the quick fade is already over
    EXPECT_NEAR(quick->getGain(), 0.8f, 1e-4);
    EXPECT_NEAR(slow->getGain(), 0.8f * 0.6f, 1e-4);
}

TEST_F(StreamSoundSourceTest, FilesThatCannotStreamStopWithOneError)
{
    writeFile("junk.ogg", "OggS" + std::string(3000, 'x'));
    writeOgg("six.ogg", 6, 20000);

    const auto junk = playStream("junk");
    const auto six = playStream("six");
    const auto missing = playStream("missing");
    ASSERT_TRUE(junk && six && missing);
    poll();
    poll();

    for (const auto& stream : {junk, six, missing}) {
        EXPECT_FALSE(stream->isBuffering());
        EXPECT_EQ(queuedBuffers(stream), 0);
    }
    EXPECT_TRUE(g_sounds.getSources().empty());
    EXPECT_EQ(logCount(Fw::LogError, "ogg file not supported: /junk.ogg"), 1);
    EXPECT_EQ(logCount(Fw::LogError, "unable to determine sample format for '/six.ogg'"), 1);
    EXPECT_FALSE(logged(Fw::LogError, "audio buffer underrun"));
}
