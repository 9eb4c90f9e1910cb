/*
 * Lets sound headers name these classes and their shared_ptr handles without including the class
 * definitions, which declaring such pointers does not need.
 */
#pragma once

#include <memory>

class SoundManager;
class SoundSource;
class StreamSoundSource;
class CombinedSoundSource;
class SoundFile;
class OggSoundFile;
class SoundBuffer;
class SoundChannel;

using SoundSourcePtr = std::shared_ptr<SoundSource>;
using StreamSoundSourcePtr = std::shared_ptr<StreamSoundSource>;
using SoundFilePtr = std::shared_ptr<SoundFile>;
using SoundBufferPtr = std::shared_ptr<SoundBuffer>;
using SoundChannelPtr = std::shared_ptr<SoundChannel>;
