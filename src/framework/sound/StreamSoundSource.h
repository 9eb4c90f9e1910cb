#pragma once

#include "framework/sound/SoundSource.h"

#include <array>

/// A sound decoded chunk by chunk into a small ring of OpenAL buffers, refilled at every working poll
/// of the manager. Its file may arrive after `play` (it is opened on the worker thread); the stream
/// then starts when the file arrives, unless `stop` came in between.
class StreamSoundSource : public SoundSource
{
public:
    static constexpr int kStreamBufferCount = 4;
    /// Bytes of PCM per buffer: about 0.58 s of 16-bit stereo at 44,100 Hz, so four outlast the
    /// manager's 100 ms refill period many times over.
    static constexpr int kChunkSize = 102400;

    StreamSoundSource();
    ~StreamSoundSource() override;

    void play() override;
    void stop() override;
    bool isBuffering() override { return m_playing; }
    void update() override;

    /// Hands over the opened file; starts the stream when `play` was asked while it was missing.
    void setSoundFile(const SoundFilePtr& file);
    /// Fills and queues the free buffers.
    void fillBufferAndQueue();

    const SoundFilePtr& getSoundFile() const { return m_soundFile; }
    bool isWaitingFile() const { return m_waitingFile; }

private:
    /// Decodes one chunk into `buffer` and queues it when any sample came (`queued`); false when the
    /// file gave less than a chunk (it has ended, or it cannot be played), so no further buffer is
    /// worth filling.
    bool fillChunk(uint32_t buffer, bool& queued);
    void unqueueAll();

    SoundFilePtr m_soundFile;
    std::array<SoundBufferPtr, kStreamBufferCount> m_streamBuffers;
    bool m_playing = false;
    bool m_eof = false;
    /// `play` was asked before the file arrived, and `stop` has not been called since.
    bool m_waitingFile = false;
};
