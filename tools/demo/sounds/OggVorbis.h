#pragma once

#include "Signal.h"

#include <string>

// Encoding a signal as an Ogg Vorbis file, in memory, with libsndfile.
namespace sfx {

// The bytes of an Ogg Vorbis file holding signal at quality (0 smallest .. 1 best), the same
// bytes for the same signal on every run. Throws std::runtime_error with libsndfile's reason
// when it cannot encode.
std::string EncodeOggVorbis(const SSignal& signal, double quality);

} // namespace sfx
