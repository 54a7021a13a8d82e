#pragma once
// A node that plays one stream on the audio server: the scene-side face of a voice.
//
//   auto& boom = owner.create_child<SoundPlayer>("ExplosionSound");
//   boom.set_stream(explosion_sfx);          // may be null: then nothing plays
//   boom.set_bus("SFX");
//   boom.set_volume_db(-4.0);
//   boom.finished.connect(boom, [&boom] { boom.queue_free(); });   // a one-shot
//   boom.play();
//
// It follows the world pause like any node: while the pause freezes it, its voice is held where
// it is and goes on from there afterwards (give it ProcessMode::always to play through pauses).
// Freeing the node, or taking it out of the tree, stops its voice. It plays on
// `AudioServer::instance()`; without a server nothing plays and `finished` never comes.
#include <memory>
#include <string>

#include "engine/audio/audio_server.h"
#include "engine/audio/audio_stream.h"
#include "engine/core/node.h"
#include "engine/core/signal.h"

namespace engine {

class SoundPlayer : public Node {
public:
    explicit SoundPlayer(std::string name = "SoundPlayer");
    ~SoundPlayer() override;

    /// Emitted on the game thread, once per play, when the stream has played to its end (not on
    /// `stop`, nor for looping or generated streams).
    Signal<> finished;

    /// The sound to play (shared, may be null). Changing it stops a playing voice.
    void set_stream(std::shared_ptr<AudioStream> stream);
    const std::shared_ptr<AudioStream>& stream() const { return stream_; }

    /// The player's own gain in decibels; applies to a playing voice at once.
    void set_volume_db(double db);
    double volume_db() const { return volume_db_; }
    /// Stereo balance, −1 left … 1 right (clamped); applies at once.
    void set_pan(double pan);
    double pan() const { return pan_; }
    /// Bus name ("Master" by default; an unknown name plays on Master); applies at once.
    void set_bus(std::string bus);
    const std::string& bus() const { return bus_; }
    /// Start again from the first frame at the end (no `finished` then); takes effect at `play`.
    void set_loop(bool loop) { loop_ = loop; }
    bool loop() const { return loop_; }
    /// Play as soon as the node is ready in the tree.
    void set_autoplay(bool autoplay) { autoplay_ = autoplay; }
    bool autoplay() const { return autoplay_; }
    /// Holds the voice where it is (true) or lets it go on, apart from the world pause.
    void set_stream_paused(bool paused);
    bool stream_paused() const { return stream_paused_; }

    /// Starts the stream from its first frame (a playing voice starts over). No stream: nothing.
    virtual void play();
    /// Ends the voice at once, without `finished`.
    void stop();
    /// True from `play` until the end or `stop`, also while held by a pause.
    bool is_playing() const;
    /// The current voice on the server (invalid when none), for tests and tools.
    VoiceId voice() const { return voice_; }

    /// Starts playing when autoplay is set. Subclasses that override it call this one.
    void _ready() override;
    /// Stops the voice. Subclasses that override it call this one.
    void _exit_tree() override;

private:
    void _on_voice_finished();
    AudioServer* _server() const;

    std::shared_ptr<AudioStream> stream_;
    double volume_db_ = 0.0;
    double pan_ = 0.0;
    std::string bus_{MASTER_BUS};
    bool loop_ = false;
    bool autoplay_ = false;
    bool stream_paused_ = false;
    VoiceId voice_;
    AudioServer* server_ = nullptr;          // the server of the current voice
    std::weak_ptr<const void> server_life_;  // and whether it still exists
};

}  // namespace engine
