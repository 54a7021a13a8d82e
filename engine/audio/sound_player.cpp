/*
 * Keeps the playback settings on the node and applies them to a voice on the audio server. The
 * volume, pan, bus and pause setters store the value first and forward it only while the server
 * exists, so values set before play() go into the new voice's settings. A natural end comes back
 * through a callback that emits the signal, while stop() drops the voice silently.
 */
#include "engine/audio/sound_player.h"

#include <algorithm>

namespace engine {

SoundPlayer::SoundPlayer(std::string name) : Node(std::move(name)) {}

SoundPlayer::~SoundPlayer() { stop(); }

// Null before the first play() too, as an empty weak pointer counts as expired.
AudioServer* SoundPlayer::_server() const { return server_life_.expired() ? nullptr : server_; }

void SoundPlayer::set_stream(std::shared_ptr<AudioStream> stream) {
    stop();
    stream_ = std::move(stream);
}

void SoundPlayer::set_volume_db(double db) {
    volume_db_ = db;
    if (AudioServer* s = _server()) s->set_voice_volume_db(voice_, db);
}

void SoundPlayer::set_pan(double pan) {
    pan_ = std::clamp(pan, -1.0, 1.0);
    if (AudioServer* s = _server()) s->set_voice_pan(voice_, pan_);
}

void SoundPlayer::set_bus(std::string bus) {
    bus_ = std::move(bus);
    if (AudioServer* s = _server()) s->set_voice_bus(voice_, bus_);
}

void SoundPlayer::set_stream_paused(bool paused) {
    stream_paused_ = paused;
    if (AudioServer* s = _server()) s->set_voice_paused(voice_, paused);
}

void SoundPlayer::play() {
    // Must come before server_ is replaced, so the old voice is stopped on the server that made
    // it.
    stop();
    AudioServer* server = AudioServer::instance();
    if (!server || !stream_) return;
    server_ = server;
    server_life_ = server->life();
    const VoiceSettings settings{
        .volume_db = volume_db_, .pan = pan_, .bus = bus_, .loop = loop_, .paused = stream_paused_};
    // A stopped voice never calls back, and stop() runs before any new voice and in the
    // destructor; the weak reference covers a player freed by another callback of the same batch.
    voice_ = server->play(stream_, settings, [self = weak_ref<SoundPlayer>()] {
        if (SoundPlayer* p = self.get()) p->_on_voice_finished();
    });
    server->set_voice_hold(voice_, [self = weak_ref<SoundPlayer>()] {
        const SoundPlayer* p = self.get();
        return !p || !p->can_process();
    });
}

void SoundPlayer::stop() {
    if (AudioServer* s = _server()) s->stop(voice_);
    voice_ = {};
}

bool SoundPlayer::is_playing() const {
    const AudioServer* s = _server();
    return s && s->is_playing(voice_);
}

void SoundPlayer::_on_voice_finished() {
    // Cleared before the signal, so a handler that calls play() again keeps its new voice.
    voice_ = {};
    finished.emit();
}

void SoundPlayer::_ready() {
    if (autoplay_) play();
}

void SoundPlayer::_exit_tree() { stop(); }

}  // namespace engine
