/*
 * Wraps one SDL audio output and passes each of its callbacks to a plain mix function. open()
 * returns a paused device, so the owner can store it before start() lets the audio thread in.
 */
#include "engine/audio/audio_device.h"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio_stream.h"

namespace engine {

std::unique_ptr<AudioDevice> AudioDevice::open(MixFn mix, void* user, int buffer_frames, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioDevice> device(new AudioDevice());
    device->mix_ = mix;
    device->user_ = user;
    SDL_AudioSpec want{};
    want.freq = MIX_RATE;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    // The clamp also keeps the cast to Uint16 in range: 100000 becomes 8192, and 0 becomes 64.
    want.samples = static_cast<Uint16>(std::clamp(buffer_frames, 64, 8192));
    want.callback = &AudioDevice::_callback;
    // The device lives on the heap, so this address stays valid when the unique_ptr is handed to
    // the caller.
    want.userdata = device.get();
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts our float stereo at MIX_RATE to what the hardware takes.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (id == 0) {
        error = SDL_GetError();
        // Undoes the init above; the destructor will not, since id_ is still 0.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    device->id_ = id;
    return device;
}

AudioDevice::~AudioDevice() {
    if (id_ != 0) {
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

void AudioDevice::start() { SDL_PauseAudioDevice(id_, 0); }

void AudioDevice::_callback(void* self, unsigned char* stream, int bytes) {
    auto* device = static_cast<AudioDevice*>(self);
    const std::size_t frames = static_cast<std::size_t>(std::max(bytes, 0)) / (2 * sizeof(float));
    device->mix_(device->user_, reinterpret_cast<float*>(stream), frames);
}

}  // namespace engine
