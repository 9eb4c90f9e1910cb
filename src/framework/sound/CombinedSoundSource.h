#pragma once

#include "framework/sound/SoundSource.h"

/// A class name scripts know, with no behaviour of its own; nothing makes one.
class CombinedSoundSource : public SoundSource
{};
