/*
 * Exercises one sound channel through its whole life: a repeating queue, plays that cut in, fades,
 * gains, and switching the channel or all audio off and on. The fixture opens the loopback device
 * and preloads two mono files of different length, so a test can tell which one plays from the
 * size of its buffer. Sound advances only when a test renders, while fades and polls follow the
 * manual clock, and enqueue by itself starts nothing.
 */
#include "SoundFixture.h"

#include "framework/sound/SoundChannel.h"

#include <cstdlib>

namespace {

/// Bytes of the buffer a plain source plays: tells the test's files apart.
ALint playingSize(const SoundSourcePtr& source)
{
    // A null source counts as size 0, so a channel with nothing playing fails a comparison with
    // kFirst or kSecond instead of crashing the test.
    if (!source)
        return 0;
    ALint buffer = 0;
    ALint size = 0;
    alGetSourcei(source->getSourceId(), AL_BUFFER, &buffer);
    alGetBufferi(ALuint(buffer), AL_SIZE, &size);
    return size;
}

} // namespace

class SoundChannelTest : public SoundTest
{
protected:
    // Mono files of 0.1 s and 0.2 s, cached so that they start at once.
    static constexpr ALint kFirst = 4410 * 2;
    // Sizes are in bytes: 8820 samples of 16 bits make 17,640. SetUp halves them again because
    // writeOgg counts samples.
    static constexpr ALint kSecond = 8820 * 2;

    void SetUp() override
    {
        // The base goes first: it mounts the directory and selects the driver before openLoopback
        // touches OpenAL, and preloading needs both the files and the device.
        SoundTest::SetUp();
        openLoopback();
        writeOgg("first.ogg", 1, kFirst / 2);
        writeOgg("second.ogg", 1, kSecond / 2);
        g_sounds.preload("first");
        g_sounds.preload("second");
        m_channel = g_sounds.getChannel(1);
    }

    void TearDown() override
    {
        m_channel.reset();
        SoundTest::TearDown();
    }

    /// Renders until the channel's current source has ended, then polls.
    void finishCurrent()
    {
        const SoundSourcePtr current = m_channel->getCurrentSource();
        // The bound caps rendering at 50 x 0.05 = 2.5 s, so a source that never ends cannot hang
        // the test; the files of 0.1 s and 0.2 s need only a few rounds.
        for (int i = 0; i < 50 && current && current->isPlaying(); ++i)
            render(0.05);
        poll();
    }

    SoundChannelPtr m_channel;
};

TEST_F(SoundChannelTest, QueueRepeatsAsAPlaylist)
{
    m_channel->enqueue("first", 0, 0);
    m_channel->enqueue("second", 0, 0);
    EXPECT_EQ(m_channel->getCurrentSource(), nullptr); // nothing starts before the poll

    std::vector<ALint> played;
    poll();
    // Each round records what plays and then ends it; the same poll that drops the ended source
    // starts the next entry.
    for (int i = 0; i < 5; ++i) {
        played.push_back(playingSize(m_channel->getCurrentSource()));
        finishCurrent();
    }
    EXPECT_EQ(played, (std::vector<ALint>{kFirst, kSecond, kFirst, kSecond, kFirst}));
    // Entries are not used up: after five files from a queue of two, both are still there.
    EXPECT_EQ(m_channel->getQueueSize(), 2u);
}

TEST_F(SoundChannelTest, PlayCutsOffWithoutTouchingTheQueue)
{
    m_channel->enqueue("first", 0, 0);
    poll();
    const SoundSourcePtr queued = m_channel->getCurrentSource();
    ASSERT_TRUE(queued);

    const SoundSourcePtr played = m_channel->play("second", 0, 0);
    ASSERT_TRUE(played);
    EXPECT_EQ(alState(queued), AL_STOPPED);
    EXPECT_EQ(m_channel->getCurrentSource(), played);
    EXPECT_EQ(m_channel->getQueueSize(), 1u);

    finishCurrent(); // the played file ends and the queue goes on
    EXPECT_EQ(playingSize(m_channel->getCurrentSource()), kFirst);
}

TEST_F(SoundChannelTest, SwitchingTracksTwiceBeforeThePollLeavesOnlyTheLast)
{
    // Neither file is preloaded, so play returns a source that still waits for its file, and the
    // second play has to cancel the first before it has sounded.
    writeOgg("a.ogg", 2, 30000);
    writeOgg("b.ogg", 2, 30000);
    const SoundSourcePtr a = m_channel->play("a", 0, 0);
    const SoundSourcePtr b = m_channel->play("b", 0, 0);
    ASSERT_TRUE(a && b);
    poll(); // both files arrive in this poll
    EXPECT_NE(alState(a), AL_PLAYING);
    EXPECT_EQ(alState(b), AL_PLAYING);
    EXPECT_EQ(g_sounds.getSources(), std::vector<SoundSourcePtr>{b});
}

TEST_F(SoundChannelTest, StopFadesOutOrSilencesAndEmptiesTheQueue)
{
    m_channel->enqueue("second", 0, 0.8f);
    m_channel->enqueue("first", 0, 0);
    poll();
    const SoundSourcePtr fading = m_channel->getCurrentSource();
    ASSERT_TRUE(fading);
    fading->setLooping(true); // keeps sounding through the fade

    m_channel->stop(2);
    EXPECT_EQ(m_channel->getQueueSize(), 0u);
    EXPECT_EQ(m_channel->getCurrentSource(), fading);
    render(0.05);
    // The poll adds its own 100 ms, so the fade stands at 1000 of 2000 ms and the gain is 0.8 x (1
    // - 0.5) = 0.4. Rendering does not move this clock.
    advance(900);
    poll(); // 1 s into the fade
    EXPECT_NEAR(alGain(fading), 0.4f, 1e-3);
    EXPECT_EQ(m_channel->getCurrentSource(), fading);
    advance(950);
    poll(); // the fade ended: stopped, then let go
    EXPECT_EQ(alState(fading), AL_STOPPED);
    poll();
    EXPECT_EQ(m_channel->getCurrentSource(), nullptr);

    const SoundSourcePtr cut = m_channel->play("first", 0, 0);
    ASSERT_TRUE(cut);
    m_channel->stop(0);
    EXPECT_EQ(alState(cut), AL_STOPPED);
    EXPECT_EQ(m_channel->getCurrentSource(), nullptr);
}

TEST_F(SoundChannelTest, GainsMultiplyAfterZeroMeansFull)
{
    struct Case
    {
        float channelGain;
        float gain;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 0.8f, 0.8f}, {0.5f, 0.8f, 0.4f},
        {0.5f, 0.0f, 0.5f}, // the caller's 0 is full gain, then the channel's applies
        {0.0f, 0.0f, 0.0f}, // a muted channel stays muted
        {0.0f, 0.8f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "channel " << c.channelGain << ", gain " << c.gain);
        m_channel->setGain(c.channelGain);
        const SoundSourcePtr played = m_channel->play("first", 0, c.gain);
        ASSERT_TRUE(played);
        EXPECT_FLOAT_EQ(alGain(played), c.expected);

        // The queue must give the same gain as a direct play. Stopping first frees the channel for
        // the queued file, and the stop at the end empties the queue for the next case.
        m_channel->stop(0);
        m_channel->enqueue("first", 0, c.gain);
        poll();
        ASSERT_TRUE(m_channel->getCurrentSource());
        EXPECT_FLOAT_EQ(alGain(m_channel->getCurrentSource()), c.expected);
        m_channel->stop(0);
    }
}

TEST_F(SoundChannelTest, SetGainAppliesToThePlayingSourceAndTheNextFile)
{
    m_channel->enqueue("first", 0, 0.8f);
    poll();
    const SoundSourcePtr current = m_channel->getCurrentSource();
    ASSERT_TRUE(current);
    EXPECT_FLOAT_EQ(alGain(current), 0.8f);

    m_channel->setGain(0.5f);
    // The playing source takes the channel's gain as it is, 0.5 and not 0.8 x 0.5. The entry's own
    // gain counts again when the queue next starts it, which gives the 0.4 below.
    EXPECT_FLOAT_EQ(alGain(current), 0.5f);
    EXPECT_EQ(m_channel->getGain(), 0.5f);

    finishCurrent();
    EXPECT_FLOAT_EQ(alGain(m_channel->getCurrentSource()), 0.4f);
}

TEST_F(SoundChannelTest, DisabledChannelKeepsItsQueueAndResumesAtTheNextEntry)
{
    m_channel->enqueue("first", 0, 0);
    m_channel->enqueue("second", 0, 0);
    poll();
    const SoundSourcePtr interrupted = m_channel->getCurrentSource();
    ASSERT_EQ(playingSize(interrupted), kFirst);

    m_channel->disable();
    EXPECT_FALSE(m_channel->isEnabled());
    EXPECT_EQ(alState(interrupted), AL_STOPPED);
    EXPECT_EQ(m_channel->getCurrentSource(), nullptr);
    EXPECT_EQ(m_channel->play("first", 0, 0), nullptr);
    poll();
    EXPECT_EQ(m_channel->getCurrentSource(), nullptr);
    EXPECT_EQ(m_channel->getQueueSize(), 2u);

    m_channel->enable(); // at once, with the next entry
    // The queue moved on when the first file started, so the interrupted entry is not replayed.
    EXPECT_EQ(playingSize(m_channel->getCurrentSource()), kSecond);
}

TEST_F(SoundChannelTest, AudioOffStopsTheChannelUntilItIsBack)
{
    m_channel->enqueue("first", 0, 0);
    poll();
    const SoundSourcePtr interrupted = m_channel->getCurrentSource();
    ASSERT_TRUE(interrupted);

    g_sounds.disableAudio();
    EXPECT_EQ(alState(interrupted), AL_STOPPED);
    EXPECT_EQ(m_channel->play("first", 0, 0), nullptr);
    poll();
    poll();
    EXPECT_EQ(m_channel->getCurrentSource(), nullptr);
    EXPECT_EQ(m_channel->getQueueSize(), 1u);

    g_sounds.enableAudio();
    poll();
    ASSERT_TRUE(m_channel->getCurrentSource());
    EXPECT_EQ(alState(m_channel->getCurrentSource()), AL_PLAYING);
    EXPECT_EQ(m_channel->getId(), 1);
}

TEST_F(SoundChannelTest, MutedChannelRendersSilence)
{
    const auto loudest = [](const std::vector<int16_t>& samples) {
        int peak = 0;
        for (const int16_t sample : samples)
            peak = std::max(peak, std::abs(int(sample)));
        return peak;
    };

    m_channel->setGain(0);
    ASSERT_TRUE(m_channel->play("second", 0, 0));
    EXPECT_LE(loudest(g_sounds.renderLoopback(2205)), 2); // the mixer's dither, no more

    m_channel->setGain(1);
    // This play replaces the muted one. 2205 frames are 0.05 s of a 0.2 s file, so the samples
    // come from well inside it.
    ASSERT_TRUE(m_channel->play("second", 0, 0));
    EXPECT_GT(loudest(g_sounds.renderLoopback(2205)), 1000);
}
