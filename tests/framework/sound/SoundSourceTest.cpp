/*
 * Exercises one non-streaming sound source on the fixture's loopback device: starting, stopping,
 * running out and fading. Each test begins with a mono tone of about one second attached but not
 * yet playing. Plain playback is tested by rendering audio, fades by moving the clock and calling
 * update, because a fade progresses by elapsed time and changes the gain only on an update.
 */
#include "SoundFixture.h"

#include "framework/sound/SoundBuffer.h"
#include "framework/sound/SoundFile.h"

namespace {

struct FadeStep
{
    // Counted from the previous row, not from the start of the fade.
    int advanceMillis;
    float gain;
    SoundSource::FadingState state;
    bool playing;
};

} // namespace

class SoundSourceTest : public SoundTest
{
protected:
    void SetUp() override
    {
        SoundTest::SetUp();
        openLoopback();
        writeOgg("tone.ogg", 1, 44100);
        m_buffer = std::make_shared<SoundBuffer>();
        ASSERT_TRUE(m_buffer->fillBuffer(SoundFile::loadSoundFile("/tone.ogg")));
        m_source = std::make_shared<SoundSource>();
        m_source->setBuffer(m_buffer);
    }

    // The source goes before the buffer, since OpenAL refuses to delete a buffer that a source
    // still uses, and both go before the fixture's own teardown.
    void TearDown() override
    {
        m_source.reset();
        m_buffer.reset();
        SoundTest::TearDown();
    }

    void expectSteps(const std::vector<FadeStep>& steps)
    {
        // The running total only labels failures. A script may last longer than the tone and still
        // expect it to play, since advance moves the clock without consuming audio.
        int at = 0;
        for (const FadeStep& step : steps) {
            at += step.advanceMillis;
            SCOPED_TRACE(::testing::Message() << "at " << at << " ms");
            advance(step.advanceMillis);
            m_source->update();
            EXPECT_NEAR(m_source->getGain(), step.gain, 1e-4);
            EXPECT_NEAR(alGain(m_source), step.gain, 1e-4);
            EXPECT_EQ(m_source->getFadingState(), step.state);
            EXPECT_EQ(m_source->isPlaying(), step.playing);
        }
    }

    SoundBufferPtr m_buffer;
    SoundSourcePtr m_source;
};

TEST_F(SoundSourceTest, NeverStartedCountsAsPlayingUntilStopped)
{
    EXPECT_EQ(alState(m_source), AL_INITIAL);
    EXPECT_TRUE(m_source->isPlaying());
    EXPECT_TRUE(m_source->isBuffering());
    m_source->play();
    EXPECT_TRUE(m_source->isPlaying());
    m_source->stop();
    EXPECT_FALSE(m_source->isPlaying());
    EXPECT_FALSE(m_source->isBuffering());
}

// 0.5 s lies inside the tone; 0.5 + 0.6 = 1.1 s lies past its end.
TEST_F(SoundSourceTest, PlainSourceEndsWhenItsBufferHasPlayed)
{
    m_source->play();
    render(0.5);
    EXPECT_TRUE(m_source->isPlaying());
    render(0.6);
    EXPECT_FALSE(m_source->isPlaying());
}

TEST_F(SoundSourceTest, FadeInRampsToTheGainItStartedFrom)
{
    m_source->setGain(0.8f);
    m_source->play();
    m_source->setFading(SoundSource::FadingOn, 2);
    // The gain drops to zero at once, before any update, so the start is not heard at full level.
    EXPECT_EQ(m_source->getGain(), 0.0f);
    expectSteps({
        {0, 0.0f, SoundSource::FadingOn, true},
        {1000, 0.4f, SoundSource::FadingOn, true},
        {500, 0.6f, SoundSource::FadingOn, true},
        {500, 0.8f, SoundSource::NoFading, true},
        {1000, 0.8f, SoundSource::NoFading, true},
    });
}

TEST_F(SoundSourceTest, FadeOutStopsTheSourceAndRestoresItsGain)
{
    m_source->setGain(0.5f);
    m_source->play();
    m_source->setFading(SoundSource::FadingOff, 1);
    EXPECT_EQ(m_source->getGain(), 0.5f);
    // After 750 of 1000 ms the gain is 0.5 * 0.25 = 0.125. The last step stops the source and puts
    // back 0.5, not zero.
    expectSteps({
        {500, 0.25f, SoundSource::FadingOff, true},
        {250, 0.125f, SoundSource::FadingOff, true},
        {250, 0.5f, SoundSource::NoFading, false},
    });
}

TEST_F(SoundSourceTest, FadeOutHalfwayThroughAFadeInGoesOnFromTheSameGain)
{
    m_source->setGain(0.8f);
    m_source->play();
    m_source->setFading(SoundSource::FadingOn, 2);
    expectSteps({{1000, 0.4f, SoundSource::FadingOn, true}});

    // Halfway in: the fade out counts as half over, so the gain neither jumps nor ends up below the
    // level the fade in was heading for.
    m_source->setFading(SoundSource::FadingOff, 2);
    // Starting half over, the two-second fade ends after 1000 ms: at 500 ms the gain is 0.8 * 0.25
    // = 0.2.
    expectSteps({
        {0, 0.4f, SoundSource::FadingOff, true},
        {500, 0.2f, SoundSource::FadingOff, true},
        {500, 0.8f, SoundSource::NoFading, false},
    });
}
