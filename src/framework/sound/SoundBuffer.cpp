/*
 * Moves the decoded PCM of one sound file into an OpenAL buffer: the format is checked first, then
 * the samples are decoded into a temporary vector and uploaded in a single call.
 */
#include "framework/sound/SoundBuffer.h"

#include "framework/core/Logger.h"
#include "framework/sound/ALError.h"
#include "framework/sound/SoundFile.h"

#include <algorithm>
#include <vector>

SoundBuffer::SoundBuffer()
{
    alGenBuffers(1, &m_bufferId);
}

SoundBuffer::~SoundBuffer()
{
    alDeleteBuffers(1, &m_bufferId);
}

bool SoundBuffer::fillBuffer(const SoundFilePtr& file)
{
    const ALenum format = file->getSampleFormat();
    if (format == AL_UNDETERMINED) {
        g_logger.error("unable to determine sample format for '{}'", file->getName());
        return false;
    }

    // A negative size counts as 0; nothing is then read, and the check below refuses the file.
    std::vector<char> samples(std::size_t(std::max(file->getSize(), 0)));
    const int got = file->read(samples.data(), int(samples.size()));
    if (got <= 0) {
        g_logger.error("unable to fill audio buffer data for '{}'", file->getName());
        return false;
    }

    alGetError(); // an earlier call's error must not be taken for this one's
    // Only the `got` bytes decoded are uploaded, so a stream that ends early leaves no zeroed tail
    // to be heard.
    alBufferData(m_bufferId, format, samples.data(), got, file->getRate());
    if (const ALenum error = alGetError(); error != AL_NO_ERROR) {
        g_logger.error("unable to fill audio buffer data: {}", alErrorText(error));
        return false;
    }
    return true;
}
