/*
 * Opens a sound resource and maps its sample layout to an OpenAL format. The loader caches the
 * stream, checks its first four bytes and hands it to an Ogg decoder, whose preparation fills in
 * the channels, rate and sample width read here later.
 */
#include "framework/sound/SoundFile.h"

#include "framework/resources/ResourceManager.h"
#include "framework/sound/OggSoundFile.h"
#include "framework/util/exception.h"

#include <AL/al.h>
#include <cstring>
#include <fmt/format.h>

SoundFile::SoundFile(FileStreamPtr file) : m_file(std::move(file)) {}

SoundFile::~SoundFile() = default;

SoundFilePtr SoundFile::loadSoundFile(const std::string& name)
{
    FileStreamPtr file = g_resources.openFile(name);
    if (!file)
        stdext::throw_exception(fmt::format("unable to open {}", name));

    // Decoding seeks back and forth; from memory that costs nothing, and the worker closes the
    // handle before the main thread ever reads.
    file->cache();

    char magic[4] = {};
    const uint32_t got = file->read(magic, 1, sizeof(magic));
    // The decoder starts from the stream's current position, so the bytes just read have to be
    // given back.
    file->seek(0);
    if (got < sizeof(magic) || std::memcmp(magic, "OggS", sizeof(magic)) != 0)
        stdext::throw_exception(fmt::format("unknown sound file format {}", name));

    auto oggFile = std::make_shared<OggSoundFile>(file);
    if (!oggFile->prepareOgg())
        return nullptr;
    return oggFile;
}

int SoundFile::getSampleFormat() const
{
    // Two channels of 16 bits give AL_FORMAT_STEREO16; six channels match neither branch and end
    // as AL_UNDETERMINED, which `fillBuffer` refuses.
    if (m_channels == 2) {
        if (m_bps == 16)
            return AL_FORMAT_STEREO16;
        if (m_bps == 8)
            return AL_FORMAT_STEREO8;
    } else if (m_channels == 1) {
        if (m_bps == 16)
            return AL_FORMAT_MONO16;
        if (m_bps == 8)
            return AL_FORMAT_MONO8;
    }
    return AL_UNDETERMINED;
}

std::string SoundFile::getName() const
{
    return m_file ? m_file->name() : std::string();
}
