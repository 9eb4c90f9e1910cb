#pragma once

#include "framework/resources/FileStream.h"
#include "framework/sound/declarations.h"

#include <string>

/// A sound resource decoded to 16-bit PCM for OpenAL. Opened (and its headers parsed) on any thread;
/// `read` and `reset` run on the main thread only.
class SoundFile
{
public:
    explicit SoundFile(FileStreamPtr file);
    virtual ~SoundFile();

    SoundFile(const SoundFile&) = delete;
    SoundFile& operator=(const SoundFile&) = delete;

    /// Opens `name` through the resource manager and recognises its format; null when the file is Ogg
    /// but holds no usable Vorbis stream. Throws stdext::exception when the file cannot be opened or is
    /// not an Ogg file.
    static SoundFilePtr loadSoundFile(const std::string& name);

    /// Writes up to `count` bytes of PCM; returns the bytes written, fewer only at the end of the
    /// stream or after a decoding error, -1 when the format cannot decode.
    virtual int read(void* buffer, int count) { return -1; }
    /// Rewinds to the first sample.
    virtual void reset() {}

    /// The OpenAL format of the samples (an AL_FORMAT_* value), or AL_UNDETERMINED.
    int getSampleFormat() const;
    std::string getName() const;

    int getChannels() const { return m_channels; }
    int getRate() const { return m_rate; }
    int getBps() const { return m_bps; }
    /// Bytes of PCM of the whole file.
    int getSize() const { return m_size; }

protected:
    FileStreamPtr m_file;
    int m_channels = 0;
    int m_rate = 0;
    int m_bps = 0;
    int m_size = 0;
};
