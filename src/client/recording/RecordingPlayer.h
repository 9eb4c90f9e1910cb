#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class Clock;
class Event;
class EventDispatcher;
class RecordingFile;

/// Plays the records of a recording at the pace of their times, scaled by a speed: a record is handed
/// to the sink once the playback clock has reached its time. The clock runs only while a sink is
/// connected and the playback is not paused; while paused a ping record goes out every 5 s, so the
/// receiving side keeps seeing traffic. Main thread only: every step is an event of the dispatcher.
class RecordingPlayer
{
public:
    /// Takes one record's payload; the bytes are valid only during the call.
    using PacketSink = std::function<void(std::span<const uint8_t> payload)>;
    /// Ends the playback; called from a dispatcher event, never from inside a call of the owner.
    using StopHandler = std::function<void()>;

    static constexpr int kKeepAliveIntervalMs = 5000;
    /// How long after the last record (or a damaged one) the playback ends.
    static constexpr int kStopDelayMs = 100;

    RecordingPlayer(const Clock& clock, EventDispatcher& dispatcher, StopHandler onStop);
    ~RecordingPlayer();
    RecordingPlayer(const RecordingPlayer&) = delete;
    RecordingPlayer& operator=(const RecordingPlayer&) = delete;

    /// Resets the clock to 0 and takes the recording, from its first record on. `signedLimit` is how
    /// many records may be played at most (0: all of them); `lengthSeconds` bounds `seek`.
    void start(std::unique_ptr<RecordingFile> file, uint32_t lengthSeconds, uint32_t signedLimit);
    /// Forgets the records, the sink and the pending steps; the clock goes back to 0 and the pause ends.
    void stop();

    /// The receiving side is there: records flow from now on, at speed 1. An empty sink disconnects.
    void connect(PacketSink sink);

    void pause();
    void resume();
    /// Speeds of 0 or below, and speeds that are not finite numbers, are refused (false) and change
    /// nothing: the clock would stand still or run backwards while the steps spin every millisecond.
    bool setSpeed(float speed);
    /// Sends every record up to the first one past `seconds` at once; a seek backwards sends the
    /// records again from the first one. Beyond the length nothing happens. False when a record could
    /// not be read; the owner then ends the playback.
    bool seek(uint32_t seconds);

    bool isPlaying() const { return m_file != nullptr; }
    bool isPaused() const { return m_paused; }
    float getSpeed() const { return m_speed; }
    /// Position of the playback clock in ms, 0 when nothing plays.
    uint32_t getPosition() const;
    uint32_t getLength() const { return m_lengthSeconds; }
    uint32_t getPlayedCount() const { return m_played; }

private:
    void advanceClock();
    void playbackCallback();
    /// Takes the next record and hands it to the sink, when there is one.
    void sendNextRecord();
    void sendPing();
    void scheduleStop();
    void queueCallback();
    void cancelPlaybackEvent();
    void cancelKeepAlive();
    /// The playback clock's advance since the last tick, 0 while it stands.
    double pendingAdvance() const;

    const Clock& m_clock;
    EventDispatcher& m_dispatcher;
    StopHandler m_onStop;

    std::unique_ptr<RecordingFile> m_file;
    PacketSink m_sink;
    std::shared_ptr<Event> m_playbackEvent; ///< the next step or the delayed stop
    std::shared_ptr<Event> m_keepAliveEvent;
    uint32_t m_lastPacketTime = 0; ///< ms, time of the last record sent
    double m_playbackTime = 0;     ///< ms
    int64_t m_lastTick = 0;        ///< clock ms when the playback clock last advanced
    float m_speed = 1.0f;
    bool m_paused = false;
    uint32_t m_lengthSeconds = 0;
    uint32_t m_signedLimit = 0; ///< records to play at most; 0 = no limit
    uint32_t m_played = 0;      ///< records sent since the start or the last backward seek
};
