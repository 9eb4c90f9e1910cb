#pragma once

#include <string>

/// Writes Ogg Vorbis files for the sound tests: a quiet sine tone of exactly `frames` samples per
/// channel, so a file's decoded size is known in advance (2 × channels × frames bytes).
std::string makeOggVorbis(int channels, int rate, int frames);
