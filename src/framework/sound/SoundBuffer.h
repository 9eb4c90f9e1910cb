#pragma once

#include "framework/sound/declarations.h"

#include <cstdint>

/// One OpenAL buffer; made and used on the main thread with the sound context current.
class SoundBuffer
{
public:
    SoundBuffer();
    ~SoundBuffer();

    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    /// Decodes the whole file into this buffer; false (with an Error line) when it cannot.
    bool fillBuffer(const SoundFilePtr& file);

    uint32_t getBufferId() const { return m_bufferId; }

private:
    uint32_t m_bufferId = 0;
};
