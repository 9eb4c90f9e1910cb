#include "client/recording/RecordingPlayer.h"
#include "client/recording/RecordingFile.h"

#include "framework/core/EventDispatcher.h"
#include "support/ManualClock.h"
#include "support/RecordingFileWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

/// A record of the tests; a damaged one claims more bytes than the file holds, so it must come last.
struct Record
{
    uint32_t time;
    std::string payload;
    bool damaged = false;
};

const std::string kPing("\x1D\x00", 2);

class RecordingPlayerTest : public testing::Test
{
protected:
    void SetUp() override { clock.setMicros(50'000'000); }

    void start(const std::vector<Record>& records, uint32_t lengthSeconds = 60, uint32_t signedLimit = 0)
    {
        TestRecording recording;
        for (const Record& record : records) {
            const auto size = uint16_t(record.payload.size());
            recording.records.emplace_back(record.time, record.payload,
                                           record.damaged ? std::optional<uint16_t>(size + 10) : std::nullopt);
        }
        player.start(std::make_unique<RecordingFile>(recording.bytes()), lengthSeconds, signedLimit);
    }

    void connect()
    {
        player.connect([this](std::span<const uint8_t> payload) {
            sent.emplace_back(reinterpret_cast<const char*>(payload.data()), payload.size());
        });
    }

    /// Moves the clock in steps of `step` ms and runs what fell due after each.
    void advance(int millis, int step = 1)
    {
        for (int done = 0; done < millis; done += step) {
            clock.advanceMillis(step);
            dispatcher.poll();
        }
    }

    /// The ms after which the sent list first holds `count` payloads, or -1 within `limit` ms.
    int millisUntilSent(size_t count, int limit)
    {
        dispatcher.poll();
        for (int elapsed = 0; elapsed <= limit; ++elapsed) {
            if (sent.size() >= count)
                return elapsed;
            advance(1);
        }
        return -1;
    }

    ManualClock clock;
    EventDispatcher dispatcher{clock};
    int stops = 0;
    RecordingPlayer player{clock, dispatcher, [this] { ++stops; }};
    std::vector<std::string> sent;
};

TEST_F(RecordingPlayerTest, RecordsLeaveAtTheirTimeScaledByTheSpeedSetAfterTheConnection)
{
    struct Case
    {
        float speedBeforeConnect;
        float speedAfterConnect;
        int expectedMs;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 10000},
        {2.0f, 2.0f, 5000},
        // The connection brings the speed back to 1.
        {4.0f, 0.0f, 10000},
        {1.0f, 0.5f, 20000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.speedAfterConnect);
        sent.clear();
        start({{0, "first"}, {10000, "second"}});
        player.setSpeed(c.speedBeforeConnect);
        // Nothing flows, and no clock runs, before the receiving side is there.
        advance(3000, 100);
        EXPECT_TRUE(sent.empty());
        connect();
        if (c.speedAfterConnect > 0)
            player.setSpeed(c.speedAfterConnect);
        EXPECT_EQ(millisUntilSent(1, 0), 0);
        const int elapsed = millisUntilSent(2, 30000);
        EXPECT_NEAR(elapsed, c.expectedMs, 1);
        EXPECT_EQ(sent, (std::vector<std::string>{"first", "second"}));
    }
}

TEST_F(RecordingPlayerTest, RecordsDueTogetherLeaveTogetherAndTheNextStepIsAtLeastAMillisecondAway)
{
    start({{0, "a"}, {0, "b"}, {1, "c"}, {1, "d"}, {2, "e"}});
    connect();
    player.setSpeed(1000.0f);
    dispatcher.poll();
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b"}));
    // At speed 1000 record "c" is due in a thousandth of a millisecond: the step waits a whole one.
    advance(1);
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(stops, 0);
    advance(RecordingPlayer::kStopDelayMs - 1);
    EXPECT_EQ(stops, 0);
    advance(1);
    EXPECT_EQ(stops, 1);
}

TEST_F(RecordingPlayerTest, PauseStopsTheClockAndPingsEveryFiveSecondsUntilResumed)
{
    start({{0, "a"}, {8000, "b"}});
    connect();
    dispatcher.poll();
    advance(3000, 100);
    EXPECT_EQ(player.getPosition(), 3000u);

    player.pause();
    EXPECT_TRUE(player.isPaused());
    advance(4900, 100);
    EXPECT_EQ(sent, (std::vector<std::string>{"a"}));
    advance(100);
    EXPECT_EQ(sent, (std::vector<std::string>{"a", kPing}));
    advance(10000, 100);
    EXPECT_EQ(sent, (std::vector<std::string>{"a", kPing, kPing, kPing}));
    EXPECT_EQ(player.getPosition(), 3000u);

    player.resume();
    EXPECT_FALSE(player.isPaused());
    // The record at 8 s comes 5 s after the resume, and no ping follows it.
    EXPECT_EQ(millisUntilSent(5, 6000), 5000);
    EXPECT_EQ(sent.back(), "b");
    advance(10000, 500);
    EXPECT_EQ(sent.size(), 5u);
}

TEST_F(RecordingPlayerTest, SeekForwardSendsTheRecordsBetweenAndBackwardSendsThemAgainFromTheFirst)
{
    std::vector<Record> records;
    for (uint32_t second = 0; second <= 60; second += 10)
        records.push_back({second * 1000, std::to_string(second)});
    start(records, 60);
    connect();
    dispatcher.poll();
    ASSERT_EQ(sent, (std::vector<std::string>{"0"}));

    // Forward: everything up to the first record past 30 s leaves at once.
    player.seek(30);
    EXPECT_EQ(sent, (std::vector<std::string>{"0", "10", "20", "30", "40"}));
    EXPECT_EQ(player.getPosition(), 40000u);
    sent.clear();

    // Backward from 40 s to 15 s: from the first record again, up to the first past 15 s.
    player.seek(15);
    EXPECT_EQ(sent, (std::vector<std::string>{"0", "10", "20"}));
    EXPECT_EQ(player.getPosition(), 20000u);
    EXPECT_EQ(player.getPlayedCount(), 3u);
    sent.clear();

    // Beyond the length nothing happens.
    player.seek(61);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(player.getPosition(), 20000u);

    // The clock runs on from the seek's position.
    EXPECT_EQ(millisUntilSent(1, 20000), 10000);
    EXPECT_EQ(sent, (std::vector<std::string>{"30"}));
}

TEST_F(RecordingPlayerTest, ASignedRecordingEndsAfterItsSignedRecordsAlsoWhenSeeking)
{
    start({{0, "a"}, {100, "b"}, {200, "unsigned"}, {300, "unsigned"}}, 60, 2);
    connect();
    advance(1000, 10);
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(stops, 1);

    sent.clear();
    stops = 0;
    start({{0, "a"}, {100, "b"}, {2000, "unsigned"}}, 60, 2);
    connect();
    EXPECT_TRUE(player.seek(5));
    EXPECT_EQ(sent, (std::vector<std::string>{"a", "b"}));
}

TEST_F(RecordingPlayerTest, ADamagedRecordEndsThePlaybackLaterWhilePlayingAndAtOnceWhenSeeking)
{
    start({{0, "a"}, {50, "cut", true}});
    connect();
    advance(50);
    EXPECT_EQ(sent, (std::vector<std::string>{"a"}));
    EXPECT_EQ(stops, 0);
    advance(RecordingPlayer::kStopDelayMs);
    EXPECT_EQ(stops, 1);

    start({{0, "a"}, {50, "cut", true}});
    connect();
    EXPECT_FALSE(player.seek(10));
}

TEST_F(RecordingPlayerTest, SpeedsThatAreNotAboveZeroAreRefused)
{
    start({{0, "a"}, {1000, "b"}});
    connect();
    ASSERT_TRUE(player.setSpeed(3.0f));
    for (const float speed :
         {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(speed);
        EXPECT_FALSE(player.setSpeed(speed));
        EXPECT_EQ(player.getSpeed(), 3.0f);
    }
    // The clock still runs at the speed that was kept.
    EXPECT_NEAR(millisUntilSent(2, 2000), 333, 1);
}

TEST_F(RecordingPlayerTest, WithoutAReceivingSideSeekingConsumesRecordsAndStopForgetsEverything)
{
    start({{0, "a"}, {10000, "b"}, {20000, "c"}}, 30);
    EXPECT_TRUE(player.seek(5));
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(player.getPlayedCount(), 2u);
    EXPECT_EQ(player.getPosition(), 10000u);

    player.pause();
    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.isPaused());
    EXPECT_EQ(player.getPosition(), 0u);
    advance(20000, 1000);
    EXPECT_TRUE(sent.empty());
    EXPECT_EQ(stops, 0);
}

} // namespace
