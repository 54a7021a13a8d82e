#pragma once
// Bounds on every sound read from a file. Packs are folders of files that players can replace,
// so a header claiming 2 Hz or a million channels or hours of samples is refused before anything
// is decoded or allocated for it: the file is then a sound that does not load.
#include <cstddef>

namespace engine {

/// Lowest and highest sample rate a sound file may have, in Hz.
inline constexpr int MIN_SOUND_FILE_RATE = 1000;
inline constexpr int MAX_SOUND_FILE_RATE = 192000;
/// Most channels a sound file may have (beyond two only the first two are heard).
inline constexpr int MAX_SOUND_FILE_CHANNELS = 8;
/// Longest sound decoded into memory (WAV, generated sounds), in seconds at the mix rate.
inline constexpr double MAX_DECODED_SOUND_SECONDS = 300.0;
/// Longest streamed sound (Ogg Vorbis music), in seconds.
inline constexpr double MAX_STREAMED_SOUND_SECONDS = 4.0 * 3600.0;

}  // namespace engine
