#include "framework/sound/StreamSoundSource.h"

#include "framework/core/Logger.h"
#include "framework/sound/ALError.h"
#include "framework/sound/SoundBuffer.h"
#include "framework/sound/SoundFile.h"

#include <memory>

namespace {

/// One decode buffer for every stream: refills run on the main thread only, one at a time, and must
/// not allocate.
char* decodeBuffer()
{
    static const auto buffer = std::make_unique<char[]>(2 * StreamSoundSource::kChunkSize);
    return buffer.get();
}

} // namespace

StreamSoundSource::StreamSoundSource()
{
    for (auto& buffer : m_streamBuffers)
        buffer = std::make_shared<SoundBuffer>();
}

StreamSoundSource::~StreamSoundSource()
{
    m_playing = false;
    if (m_soundFile) {
        SoundSource::stop();
        unqueueAll();
    }
    // The base destructor deletes the source; the buffers and the file go with the members.
}

void StreamSoundSource::play()
{
    m_playing = true;
    if (!m_soundFile) {
        m_waitingFile = true;
        return;
    }
    if (m_eof) {
        m_soundFile->reset();
        m_eof = false;
    }
    fillBufferAndQueue();
    SoundSource::play();
}

void StreamSoundSource::stop()
{
    m_playing = false;
    // Stopping cancels a start still waiting for the file: a track switched off (or away from) while
    // loading must stay silent when its file arrives.
    m_waitingFile = false;
    if (!m_soundFile)
        return; // nothing was ever queued
    SoundSource::stop();
    unqueueAll();
}

void StreamSoundSource::unqueueAll()
{
    ALint queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    for (ALint i = 0; i < queued; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
    }
}

void StreamSoundSource::setSoundFile(const SoundFilePtr& file)
{
    m_soundFile = file;
    if (m_waitingFile) {
        m_waitingFile = false;
        play();
    }
}

bool StreamSoundSource::fillChunk(uint32_t buffer, bool& queued)
{
    queued = false;
    const ALenum format = m_soundFile->getSampleFormat();
    if (format == AL_UNDETERMINED) {
        // Every chunk would be refused the same way; end the stream at once with one message.
        g_logger.error("unable to determine sample format for '{}'", m_soundFile->getName());
        m_eof = true;
        return false;
    }

    char* samples = decodeBuffer();
    const int got = m_soundFile->read(samples, kChunkSize);
    if (got < kChunkSize)
        m_eof = true;
    if (got > 0) {
        alGetError(); // an earlier call's error must not be taken for this one's
        alBufferData(buffer, format, samples, got, m_soundFile->getRate());
        if (const ALenum error = alGetError(); error != AL_NO_ERROR)
            g_logger.error("unable to refill audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(error));
        alSourceQueueBuffers(m_sourceId, 1, &buffer);
        if (const ALenum error = alGetError(); error != AL_NO_ERROR)
            g_logger.error("unable to queue audio buffer for '{}': {}", m_soundFile->getName(), alErrorText(error));
        queued = true;
    }
    return !m_eof;
}

void StreamSoundSource::fillBufferAndQueue()
{
    if (!m_soundFile)
        return;
    ALint queued = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_QUEUED, &queued);
    bool filled = false;
    for (int i = 0; i < kStreamBufferCount - queued; ++i) {
        if (!fillChunk(m_streamBuffers[std::size_t(i)]->getBufferId(), filled))
            break;
    }
}

void StreamSoundSource::update()
{
    // While the file is loading nothing is queued, and a fade keeps its start time for when it comes.
    if (!m_soundFile)
        return;

    SoundSource::update();

    // Every processed buffer leaves the queue, also those that are not refilled after the end of the
    // file: a stream restarted after an underrun must not replay them.
    ALint processed = 0;
    alGetSourcei(m_sourceId, AL_BUFFERS_PROCESSED, &processed);
    bool filling = true;
    int refilled = 0;
    for (ALint i = 0; i < processed; ++i) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_sourceId, 1, &buffer);
        if (!filling)
            continue;
        bool queued = false;
        filling = fillChunk(buffer, queued);
        refilled += queued ? 1 : 0;
    }

    if (isPlaying() || !m_playing)
        return;
    if (m_eof && refilled == 0) {
        stop(); // played to its end
        return;
    }
    // The source ran dry before its file did (the main loop stalled). OpenAL counts every buffer of a
    // stopped source as processed, so all were refilled above: start again from them.
    g_logger.error("audio buffer underrun");
    SoundSource::play();
}
