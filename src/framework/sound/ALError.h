#pragma once

// Private to the sound area: includes the OpenAL headers.
#include <AL/al.h>
#include <AL/alc.h>

/// OpenAL's text for an error; never null (without a current context OpenAL answers null).
inline const char* alErrorText(ALenum error)
{
    const ALchar* text = alGetString(error);
    return text ? text : "unknown OpenAL error";
}

/// The device's text for its last ALC error; never null.
inline const char* alcErrorText(ALCdevice* device)
{
    const ALCchar* text = alcGetString(device, alcGetError(device));
    return text ? text : "unknown ALC error";
}
