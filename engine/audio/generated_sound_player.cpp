/*
 * Creates one generator and shares it with the base player, so frames pushed here reach its voice.
 */
#include "engine/audio/generated_sound_player.h"

namespace engine {

GeneratedSoundPlayer::GeneratedSoundPlayer(std::string name, GeneratedStreamSettings settings)
    : SoundPlayer(std::move(name)), generator_(std::make_shared<GeneratedStream>(settings)) {
    // Qualified because this class deletes its own set_stream.
    SoundPlayer::set_stream(generator_);
}

}  // namespace engine
