/*
 * Drives playback from a clock that grows with real time multiplied by the speed. start takes the
 * file but queues nothing; connect sets the sink and, through setSpeed, queues the first
 * playbackCallback, which sends the records that are due and schedules itself for the next one. At
 * most one playback event is held at a time, either the next step or the delayed stop, so pausing,
 * seeking or changing the speed cancels whichever is waiting.
 */
#include "client/recording/RecordingPlayer.h"

#include "client/recording/RecordingFile.h"

#include "framework/core/Clock.h"
#include "framework/core/EventDispatcher.h"
#include "framework/core/Logger.h"
#include "framework/util/exception.h"

#include <array>
#include <climits>
#include <cmath>

namespace {

/// A ping record (opcode 0x1D, nothing after it): the client answers it and sees the stream alive.
constexpr std::array<uint8_t, 2> kPingRecord = {0x1D, 0x00};

} // namespace

RecordingPlayer::RecordingPlayer(const Clock& clock, EventDispatcher& dispatcher, StopHandler onStop)
    : m_clock(clock), m_dispatcher(dispatcher), m_onStop(std::move(onStop))
{}

RecordingPlayer::~RecordingPlayer()
{
    cancelPlaybackEvent();
    cancelKeepAlive();
}

void RecordingPlayer::start(std::unique_ptr<RecordingFile> file, uint32_t lengthSeconds, uint32_t signedLimit)
{
    stop();
    m_lastTick = m_clock.millis();
    m_file = std::move(file);
    m_file->seek(m_file->firstRecordOffset());
    m_lengthSeconds = lengthSeconds;
    m_signedLimit = signedLimit;
    m_played = 0;
}

void RecordingPlayer::stop()
{
    cancelPlaybackEvent();
    cancelKeepAlive();
    m_file = nullptr;
    m_sink = nullptr;
    m_paused = false;
    m_lastPacketTime = 0;
    m_playbackTime = 0;
}

void RecordingPlayer::connect(PacketSink sink)
{
    m_sink = std::move(sink);
    if (!m_sink)
        return;
    // Once the sink is set the clock counts as running, so without this reset setSpeed would add
    // the time spent waiting for the connection.
    m_lastTick = m_clock.millis();
    setSpeed(1.0f);
}

double RecordingPlayer::pendingAdvance() const
{
    if (m_paused || !m_sink)
        return 0;
    return double(m_clock.millis() - m_lastTick) * m_speed;
}

void RecordingPlayer::advanceClock()
{
    m_playbackTime += pendingAdvance();
    m_lastTick = m_clock.millis();
}

uint32_t RecordingPlayer::getPosition() const
{
    if (!m_file)
        return 0;
    return uint32_t(m_playbackTime + pendingAdvance());
}

void RecordingPlayer::playbackCallback()
{
    cancelPlaybackEvent();
    // Before the receiving side is there the clock stands, and a record taken now would be lost: the
    // connection's speed change queues the next step.
    if (!m_file || m_paused || !m_sink)
        return;
    advanceClock();

    try {
        for (;;) {
            // With a limit of 3, three records go out and the next round ends the playback. The
            // throw shares the logging and delayed stop used for a damaged record.
            if (m_signedLimit != 0 && m_played >= m_signedLimit)
                stdext::throw_exception("the signed packets of the recording are played");
            if (m_file->atEnd()) {
                scheduleStop();
                return;
            }
            const uint32_t offset = m_file->tell();
            const uint32_t time = m_file->readTime();
            // The record is not due yet, so its time field is put back. A record at 5000 with the
            // clock at 4000 and speed 2 waits 500 ms. Very long waits are capped because
            // converting them to int would be undefined.
            if (time > m_playbackTime) {
                m_file->seek(offset);
                const double wait = (time - m_playbackTime) / m_speed;
                const int delay = wait >= double(INT_MAX) ? INT_MAX : std::max(1, int(wait));
                m_playbackEvent = m_dispatcher.scheduleEvent([this] { playbackCallback(); }, delay);
                return;
            }
            sendNextRecord();
            m_lastPacketTime = time;
            ++m_played;
        }
    } catch (const std::exception& e) {
        g_logger.info("The playback ends, reason: {}", e.what());
        scheduleStop();
    }
}

void RecordingPlayer::scheduleStop()
{
    // The handler is copied into the event, so calling it does not go through the player. Held as
    // the playback event, a waiting stop can still be cancelled.
    m_playbackEvent = m_dispatcher.scheduleEvent([onStop = m_onStop] { onStop(); }, kStopDelayMs);
}

void RecordingPlayer::sendNextRecord()
{
    const std::string_view payload = m_file->readPayload();
    // Without a receiving side the record is consumed and dropped.
    if (m_sink)
        m_sink({reinterpret_cast<const uint8_t*>(payload.data()), payload.size()});
}

void RecordingPlayer::sendPing()
{
    if (m_sink)
        m_sink(kPingRecord);
}

void RecordingPlayer::pause()
{
    // Must run before m_paused is set: a paused clock reports no advance, and the time since the
    // last tick would be lost.
    advanceClock();
    m_paused = true;
    cancelPlaybackEvent();
    cancelKeepAlive();
    m_keepAliveEvent = m_dispatcher.cycleEvent([this] { sendPing(); }, kKeepAliveIntervalMs);
}

void RecordingPlayer::resume()
{
    m_paused = false;
    // Leaves out the real time that passed during the pause.
    m_lastTick = m_clock.millis();
    cancelKeepAlive();
    queueCallback();
}

bool RecordingPlayer::setSpeed(float speed)
{
    if (!std::isfinite(speed) || speed <= 0) {
        g_logger.error("Refused the playback speed {}: it must be a number above 0", speed);
        return false;
    }
    // Settles the elapsed time at the old speed before the new one applies.
    advanceClock();
    m_speed = speed;
    cancelPlaybackEvent();
    if (!m_paused)
        queueCallback();
    return true;
}

bool RecordingPlayer::seek(uint32_t seconds)
{
    if (!m_file || seconds > m_lengthSeconds)
        return true;
    cancelPlaybackEvent();
    try {
        // Whole seconds are compared: after a record at 7400 ms, seeking to 5 restarts from the
        // first record, while seeking to 7 goes on from the current one.
        if (seconds < m_lastPacketTime / 1000) {
            // The receiving side rebuilds its world from the first record on.
            m_file->seek(m_file->firstRecordOffset());
            m_played = 0;
        }
        while ((m_signedLimit == 0 || m_played < m_signedLimit) && !m_file->atEnd()) {
            const uint32_t time = m_file->readTime();
            sendNextRecord();
            ++m_played;
            m_lastPacketTime = time;
            // The record that crosses the target is sent too: with records at 4900, 5800 and 6100
            // ms, seeking to 5 sends all three and sets the clock to 6100.
            if (time / 1000 > seconds)
                break;
        }
    } catch (const std::exception& e) {
        g_logger.info("The playback ends, reason: {}", e.what());
        return false;
    }
    m_playbackTime = m_lastPacketTime;
    m_lastTick = m_clock.millis();
    queueCallback();
    return true;
}

void RecordingPlayer::queueCallback()
{
    cancelPlaybackEvent();
    m_playbackEvent = m_dispatcher.addEvent([this] { playbackCallback(); });
}

void RecordingPlayer::cancelPlaybackEvent()
{
    if (m_playbackEvent) {
        m_playbackEvent->cancel();
        m_playbackEvent = nullptr;
    }
}

void RecordingPlayer::cancelKeepAlive()
{
    if (m_keepAliveEvent) {
        m_keepAliveEvent->cancel();
        m_keepAliveEvent = nullptr;
    }
}
