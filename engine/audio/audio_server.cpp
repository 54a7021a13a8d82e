/*
 * Keeps the buses and voices and mixes them block by block into one stereo output. Game-thread
 * calls edit both lists under mutex_, and the device's thread takes the same lock in mix();
 * without a device, advance() moves the voices on by the game clock instead. Both paths read
 * through _read_voice, which only marks a voice ended; deliver_events later frees the slot on the
 * game thread and runs its callback. Finished and hold callbacks are called outside the lock.
 */
#include "engine/audio/audio_server.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio/audio_device.h"
#include "engine/audio/decibels.h"
#include "engine/audio/resampling_cursor.h"
#include "engine/core/log.h"

// [SECTION] set-up · buses · voices · the frame hook · mixing

namespace engine {

// --- set-up ------------------------------------------------------------------------------

namespace {
// Written only by the constructor and destructor, which keep the server before this one in
// previous_instance_.
AudioServer* g_instance = nullptr;
}

AudioServer* AudioServer::instance() { return g_instance; }

AudioServer::AudioServer(AudioServerSettings settings)
    : voice_buffer_(BLOCK_FRAMES * 2, 0.0f), previous_instance_(g_instance) {
    g_instance = this;
    if (settings.master_limiter) limiter_.emplace();
    // Master must be the first bus: index 0 is what _mix_block outputs and where voices with an
    // unknown bus name go.
    buses_.push_back(Bus{.name = std::string(MASTER_BUS), .buffer = std::vector<float>(BLOCK_FRAMES * 2, 0.0f)});
    device_buffer_frames_ = settings.device_buffer_frames;
    if (settings.use_device && settings.wait_for_gesture)
        device_waits_for_gesture_ = true;
    else if (settings.use_device)
        _open_device();
}

void AudioServer::_open_device() {
    std::string error;
    auto device = AudioDevice::open(&AudioServer::_device_mix, this, device_buffer_frames_, error);
    if (!device) {
        log_warning("Could not open the audio device (" + error + "); the game goes on without sound.");
        return;
    }
    {
        // From here on the device's callback, not the game clock, consumes frames.
        std::lock_guard lock(mutex_);
        device_ = std::move(device);
    }
    // The device opens paused, so no callback can run before device_ is set.
    device_->start();
}

void AudioServer::user_gesture() {
    if (!device_waits_for_gesture_) return;
    // Cleared before the attempt, so a device that fails to open is not tried again at every later
    // click or key.
    device_waits_for_gesture_ = false;
    _open_device();
}

AudioServer::~AudioServer() {
    device_.reset();  // no callback runs after this
    if (g_instance == this) g_instance = previous_instance_;
}

void AudioServer::_device_mix(void* self, float* out, std::size_t frames) {
    static_cast<AudioServer*>(self)->mix(out, frames);
}

// --- buses -------------------------------------------------------------------------------

std::optional<std::size_t> AudioServer::_bus_index(std::string_view name) const {
    // Callers already hold mutex_, here and in _voice, _release, _read_voice and _mix_block. The
    // mutex is not recursive, so none of these may lock it again.
    for (std::size_t i = 0; i < buses_.size(); ++i)
        if (buses_[i].name == name) return i;
    return std::nullopt;
}

bool AudioServer::add_bus(std::string_view name, std::string_view send) {
    std::lock_guard lock(mutex_);
    if (name.empty() || _bus_index(name)) return false;
    // Requiring an existing target gives every bus a send index below its own, which rules out
    // cycles. With Master at 0 and SFX at 1, a bus added next gets index 2 and can send only to 0
    // or 1. _mix_block depends on this order.
    const auto send_index = _bus_index(send);
    if (!send_index) return false;
    buses_.push_back(Bus{.name = std::string(name),
                         .send = *send_index,
                         .buffer = std::vector<float>(BLOCK_FRAMES * 2, 0.0f)});
    return true;
}

bool AudioServer::has_bus(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return _bus_index(name).has_value();
}

std::vector<std::string> AudioServer::bus_names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> names;
    for (const auto& bus : buses_) names.push_back(bus.name);
    return names;
}

void AudioServer::set_bus_volume_db(std::string_view name, double db) {
    std::lock_guard lock(mutex_);
    if (auto i = _bus_index(name)) {
        // The decibel value is kept for reading back; the mix uses only the linear gain, converted
        // once here instead of per sample.
        buses_[*i].volume_db = db;
        buses_[*i].gain = static_cast<float>(db_to_linear(db));
    }
}

double AudioServer::bus_volume_db(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto i = _bus_index(name);
    return i ? buses_[*i].volume_db : 0.0;
}

void AudioServer::set_bus_mute(std::string_view name, bool muted) {
    std::lock_guard lock(mutex_);
    if (auto i = _bus_index(name)) buses_[*i].muted = muted;
}

bool AudioServer::is_bus_muted(std::string_view name) const {
    std::lock_guard lock(mutex_);
    const auto i = _bus_index(name);
    return i && buses_[*i].muted;
}

// --- voices ------------------------------------------------------------------------------

AudioServer::Voice* AudioServer::_voice(VoiceId id) {
    if (!id.valid() || id.slot >= voices_.size()) return nullptr;
    Voice& v = voices_[id.slot];
    // An ended voice still resolves until deliver_events releases it; after that the generation no
    // longer matches, even if the slot is in use again.
    return v.state != VoiceState::free && v.generation == id.generation ? &v : nullptr;
}

const AudioServer::Voice* AudioServer::_voice(VoiceId id) const {
    return const_cast<AudioServer*>(this)->_voice(id);
}

void AudioServer::_release(Voice& voice) {
    voice.cursor.reset();
    voice.stream.reset();
    voice.state = VoiceState::free;
    // Makes every handle to this use stale: one with generation 5 fails once the slot is at 6. On
    // wrap-around 0 is skipped, because it means no voice.
    if (++voice.generation == 0) voice.generation = 1;
}

VoiceId AudioServer::play(std::shared_ptr<AudioStream> stream, const VoiceSettings& settings,
                          VoiceFinished on_finished) {
    if (!stream) return {};
    // The cursor is opened, and wrapped for resampling if needed, before the lock is taken, so the
    // audio thread does not wait for that work.
    std::unique_ptr<StreamCursor> cursor = stream->open_cursor();
    if (!cursor) return {};
    if (stream->rate() != MIX_RATE)
        cursor = std::make_unique<ResamplingCursor>(std::move(cursor), stream->rate(), MIX_RATE);

    std::lock_guard lock(mutex_);
    // The first free slot is reused. An ended voice's slot does not count as free, so its pending
    // finished callback cannot be overwritten.
    std::size_t slot = 0;
    while (slot < voices_.size() && voices_[slot].state != VoiceState::free) ++slot;
    // voices_ and hooks_ grow together, as one slot number indexes both.
    if (slot == voices_.size()) {
        voices_.emplace_back();
        hooks_.emplace_back();
        // Room for every voice to end in one frame, made now rather than in a quiet frame later.
        finished_scratch_.reserve(voices_.size());
    }
    Voice& v = voices_[slot];
    v.stream = std::move(stream);
    v.cursor = std::move(cursor);
    v.state = VoiceState::playing;
    // The index is looked up once and stays right, because buses are only ever appended.
    v.bus = _bus_index(settings.bus).value_or(0);
    v.gain = static_cast<float>(db_to_linear(settings.volume_db));
    v.pan = static_cast<float>(std::clamp(settings.pan, -1.0, 1.0));
    v.loop = settings.loop;
    v.paused = settings.paused;
    v.held = false;
    hooks_[slot] = VoiceHooks{std::move(on_finished), nullptr};
    return VoiceId{static_cast<std::uint32_t>(slot), v.generation};
}

void AudioServer::stop(VoiceId voice) {
    VoiceHooks dropped;  // destroyed outside the lock: it may own arbitrary captures
    {
        std::lock_guard lock(mutex_);
        Voice* v = _voice(voice);
        if (!v) return;
        _release(*v);
        dropped = std::exchange(hooks_[voice.slot], VoiceHooks{});
    }
}

void AudioServer::stop_all() {
    // Collects the hooks so that they are destroyed after the inner scope has released the lock,
    // as in stop().
    std::vector<VoiceHooks> dropped;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < voices_.size(); ++i) {
            if (voices_[i].state == VoiceState::free) continue;
            _release(voices_[i]);
            dropped.push_back(std::exchange(hooks_[i], VoiceHooks{}));
        }
    }
}

bool AudioServer::is_playing(VoiceId voice) const {
    std::lock_guard lock(mutex_);
    const Voice* v = _voice(voice);
    return v && v->state == VoiceState::playing;
}

void AudioServer::set_voice_volume_db(VoiceId voice, double db) {
    std::lock_guard lock(mutex_);
    if (Voice* v = _voice(voice)) v->gain = static_cast<float>(db_to_linear(db));
}

void AudioServer::set_voice_pan(VoiceId voice, double pan) {
    std::lock_guard lock(mutex_);
    if (Voice* v = _voice(voice)) v->pan = static_cast<float>(std::clamp(pan, -1.0, 1.0));
}

void AudioServer::set_voice_paused(VoiceId voice, bool paused) {
    std::lock_guard lock(mutex_);
    if (Voice* v = _voice(voice)) v->paused = paused;
}

void AudioServer::set_voice_hold(VoiceId voice, VoiceHold hold) {
    // Asked at once, and before locking, so a voice that should be held does not sound until the
    // next update.
    const bool held_now = hold && hold();
    // Declared before the lock guard and so destroyed after it: the old hold's captures go once
    // the mutex is free.
    VoiceHold dropped;
    std::lock_guard lock(mutex_);
    Voice* v = _voice(voice);
    if (!v) return;
    dropped = std::exchange(hooks_[voice.slot].hold, std::move(hold));
    // A null hold sets this to false, which matters because _apply_holds leaves voices without a
    // hold untouched.
    v->held = held_now;
}

void AudioServer::set_voice_bus(VoiceId voice, std::string_view bus) {
    std::lock_guard lock(mutex_);
    if (Voice* v = _voice(voice)) v->bus = _bus_index(bus).value_or(0);
}

std::size_t AudioServer::voice_count() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(
        std::count_if(voices_.begin(), voices_.end(), [](const Voice& v) { return v.state != VoiceState::free; }));
}

// --- the frame hook ----------------------------------------------------------------------

void AudioServer::update(double dt) {
    // The order matters: holds are settled before the clock moves the voices, and a voice that
    // ends in this advance has its callback run in the same update.
    _apply_holds();
    advance(dt);
    deliver_events();
}

void AudioServer::_apply_holds() {
    // Asked without the lock (only this thread changes the hooks), applied under it.
    hold_scratch_.resize(hooks_.size());
    // The −1 keeps slots without a hold apart from those whose hold answered false, so only the
    // latter have their held flag written.
    for (std::size_t i = 0; i < hooks_.size(); ++i)
        hold_scratch_[i] = hooks_[i].hold ? static_cast<signed char>(hooks_[i].hold() ? 1 : 0) : -1;
    std::lock_guard lock(mutex_);
    for (std::size_t i = 0; i < hold_scratch_.size() && i < voices_.size(); ++i)
        if (hold_scratch_[i] >= 0 && voices_[i].state != VoiceState::free) voices_[i].held = hold_scratch_[i] == 1;
}

void AudioServer::advance(double dt) {
    // With a device its callback consumes the frames, and advancing here too would play them twice
    // as fast. Written as a negated comparison so that a NaN dt is refused as well.
    if (device_ || !(dt > 0.0)) return;
    clock_frames_ += dt * MIX_RATE;
    // A hair of slack so that, say, 0.05 s twice is exactly 4410 frames despite rounding.
    const double whole = std::floor(clock_frames_ + 1e-6);
    // The fraction carries over: at 44100 Hz a dt of 0.016 s is 705.6 frames, so the first call
    // moves 705 and the second, with 1411.2 − 705 = 706.2 due, moves 706. The slack can leave this
    // a hair below zero, which the next call absorbs.
    clock_frames_ -= whole;
    auto frames = static_cast<std::size_t>(whole);
    std::lock_guard lock(mutex_);
    // Nobody hears the null output: every voice moves on as the mix would take from it, and
    // ends on the same frame, but nothing is decoded or summed.
    for (auto& voice : voices_) {
        if (voice.state != VoiceState::playing || voice.paused || voice.held) continue;
        _read_voice(voice, nullptr, frames);
    }
}

void AudioServer::deliver_events() {
    // The list keeps its room from frame to frame (taken out while its callbacks run, so one
    // that delivers events again gets a list of its own).
    std::vector<VoiceFinished> ready = std::move(finished_scratch_);
    ready.clear();
    {
        std::lock_guard lock(mutex_);
        for (std::size_t i = 0; i < voices_.size(); ++i) {
            if (voices_[i].state != VoiceState::ended) continue;
            // Released before its callback runs, so the callback finds the voice gone and can
            // start a new one in the same slot.
            _release(voices_[i]);
            VoiceHooks hooks = std::exchange(hooks_[i], VoiceHooks{});
            if (hooks.finished) ready.push_back(std::move(hooks.finished));
        }
    }
    // Run without the lock, since a callback may call play() or stop(), which take it.
    for (auto& callback : ready) callback();
    ready.clear();
    // A nested delivery or a play() from a callback may have given the member a larger list
    // meanwhile; the roomier one is kept.
    if (ready.capacity() > finished_scratch_.capacity()) finished_scratch_ = std::move(ready);
}

// --- mixing ------------------------------------------------------------------------------

void AudioServer::mix(float* out, std::size_t frames) {
    std::lock_guard lock(mutex_);
    while (frames > 0) {
        // The bus and voice buffers hold one block, so a request for 1024 frames is mixed as two
        // blocks of 512. The lock is held across all of them.
        const std::size_t n = std::min(frames, BLOCK_FRAMES);
        _mix_block(out, n);
        out += n * 2;
        frames -= n;
    }
}

double AudioServer::master_limiter_gain() const {
    std::lock_guard lock(mutex_);
    return limiter_ ? limiter_->gain() : 1.0;
}

std::size_t AudioServer::_read_voice(Voice& voice, float* out, std::size_t frames) {
    std::size_t produced = 0;
    bool just_rewound = false;
    // The second test lets a voice whose cursor is already finished end even when zero frames are
    // asked for, as a very short dt on the null output does.
    while (produced < frames || voice.cursor->finished()) {
        const std::size_t got = out ? voice.cursor->read(out + produced * 2, frames - produced)
                                    : voice.cursor->skip(frames - produced);
        produced += got;
        if (!voice.cursor->finished()) {
            if (got == 0) break;  // a generated stream that ran dry: silence until it is fed
            continue;
        }
        // A looping stream that gives nothing right after a rewind has no frames at all; without
        // this check the loop would rewind it forever.
        if (!voice.loop || (got == 0 && just_rewound)) {  // the end (or an empty looping stream)
            // Only marked here, as this may be the audio thread; the hooks belong to the game
            // thread, which releases the slot in deliver_events.
            voice.state = VoiceState::ended;
            break;
        }
        voice.cursor->rewind();
        just_rewound = true;
        // A loop that ends exactly on the last requested frame is already rewound, so the next
        // call begins at its first frame.
        if (produced == frames) break;
    }
    return produced;
}

void AudioServer::_mix_block(float* out, std::size_t frames) {
    const std::size_t samples = frames * 2;
    // Voices and feeding buses add into these buffers, so each block must start from silence.
    for (auto& bus : buses_) std::fill_n(bus.buffer.begin(), samples, 0.0f);

    for (auto& voice : voices_) {
        if (voice.state != VoiceState::playing || voice.paused || voice.held) continue;
        // When fewer than the requested frames come back, only those n are added, and older
        // samples left in voice_buffer_ are not heard.
        const std::size_t n = _read_voice(voice, voice_buffer_.data(), frames);
        // Balance: centre leaves both channels alone; towards one side the other one fades out.
        const float left = voice.gain * std::min(1.0f, 1.0f - voice.pan);
        // With pan 0.5 the left factor is min(1, 0.5) = 0.5 and the right one min(1, 1.5) = 1, so
        // panning never boosts a channel.
        const float right = voice.gain * std::min(1.0f, 1.0f + voice.pan);
        float* dst = buses_[voice.bus].buffer.data();
        const float* src = voice_buffer_.data();
        for (std::size_t i = 0; i < n; ++i) {
            dst[i * 2] += src[i * 2] * left;
            dst[i * 2 + 1] += src[i * 2 + 1] * right;
        }
    }

    // Buses only send to buses made before them, so walking back from the last one is enough.
    for (std::size_t b = buses_.size(); b-- > 1;) {
        const Bus& bus = buses_[b];
        // Everything that feeds this bus has already been summed into its buffer, so skipping it
        // silences those buses too.
        if (bus.muted) continue;
        float* dst = buses_[bus.send].buffer.data();
        for (std::size_t i = 0; i < samples; ++i) dst[i] += bus.buffer[i] * bus.gain;
    }
    const Bus& master = buses_[0];
    // A muted Master becomes gain 0 instead of being skipped, because out has to be overwritten in
    // any case.
    const float gain = master.muted ? 0.0f : master.gain;
    for (std::size_t i = 0; i < samples; ++i) out[i] = master.buffer[i] * gain;
    if (limiter_) limiter_->process(out, frames);
    for (std::size_t i = 0; i < samples; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);  // the limiter off
}

}  // namespace engine
