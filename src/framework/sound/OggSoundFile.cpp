#include "framework/sound/OggSoundFile.h"

#include "framework/core/Logger.h"
#include "framework/sound/OggStreamCallbacks.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <vorbis/vorbisfile.h>

namespace oggstream {

size_t read(void* destination, size_t size, size_t count, void* source)
{
    try {
        if (size == 0 || size > UINT32_MAX)
            return 0;
        count = std::min<size_t>(count, UINT32_MAX / size);
        return static_cast<FileStream*>(source)->read(destination, uint32_t(size), uint32_t(count));
    } catch (...) {
        // A zero count with errno set is how vorbisfile tells a read error from the end of data.
        errno = EIO;
        return 0;
    }
}

int seek(void* source, int64_t offset, int origin)
{
    try {
        auto* file = static_cast<FileStream*>(source);
        // The stream addresses 32-bit positions; offsets are taken as 32-bit values.
        const auto offset32 = uint32_t(int32_t(offset));
        switch (origin) {
        case SEEK_SET:
            file->seek(offset32);
            return 0;
        case SEEK_CUR:
            file->seek(file->tell() + offset32);
            return 0;
        case SEEK_END:
            file->seek(file->size() + offset32);
            return 0;
        default:
            return -1;
        }
    } catch (...) {
        return -1;
    }
}

int close(void* source)
{
    try {
        static_cast<FileStream*>(source)->close();
        return 0;
    } catch (...) {
        return EOF;
    }
}

long tell(void* source)
{
    try {
        return long(static_cast<FileStream*>(source)->tell());
    } catch (...) {
        return -1;
    }
}

} // namespace oggstream

OggSoundFile::OggSoundFile(FileStreamPtr file) : SoundFile(std::move(file)), m_vorbisFile(new OggVorbis_File{}) {}

OggSoundFile::~OggSoundFile()
{
    ov_clear(m_vorbisFile.get());
}

bool OggSoundFile::prepareOgg()
{
    const ov_callbacks callbacks = {oggstream::read, oggstream::seek, oggstream::close, oggstream::tell};
    // A failed open leaves the decoder cleared; ov_info then answers null, which is checked below.
    ov_open_callbacks(m_file.get(), m_vorbisFile.get(), nullptr, 0, callbacks);

    const vorbis_info* info = ov_info(m_vorbisFile.get(), -1);
    if (!info) {
        g_logger.error("ogg file not supported: {}", getName());
        return false;
    }

    m_channels = info->channels;
    m_rate = int(info->rate);
    m_bps = 16;
    // The total is unknown (negative) only for an unseekable source, which a cached stream never is.
    const int64_t samples = std::max<int64_t>(ov_pcm_total(m_vorbisFile.get(), -1), 0);
    m_size = int(std::min<int64_t>(int64_t(m_bps / 8) * m_channels * samples, INT32_MAX));
    return true;
}

int OggSoundFile::read(void* buffer, int count)
{
    auto* bytes = static_cast<char*>(buffer);
    int written = 0;
    int section = 0;
    while (written < count) {
        const long got = ov_read(m_vorbisFile.get(), bytes + written, count - written, 0, 2, 1, &section);
        if (got == 0)
            break;
        if (got == OV_HOLE)
            continue; // a gap in the data: decoding resumes after it
        if (got < 0)
            break; // a damaged stream ends here; what was decoded so far is kept
        written += int(got);
    }
    return written;
}

void OggSoundFile::reset()
{
    ov_pcm_seek(m_vorbisFile.get(), 0);
}
