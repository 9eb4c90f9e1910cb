#pragma once

#include "framework/sound/SoundFile.h"

#include <memory>

struct OggVorbis_File;

/// An Ogg Vorbis file decoded by vorbisfile, which reads the cached stream through callbacks.
class OggSoundFile : public SoundFile
{
public:
    explicit OggSoundFile(FileStreamPtr file);
    ~OggSoundFile() override;

    /// Opens the decoder and reads the stream's format; false (with an Error line) when the file
    /// holds no Vorbis stream that can be decoded.
    bool prepareOgg();

    int read(void* buffer, int count) override;
    void reset() override;

private:
    std::unique_ptr<OggVorbis_File> m_vorbisFile;
};
