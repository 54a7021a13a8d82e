/*
 * Steps and draws named frame sequences. The playback state is the current name, the frame index,
 * the time already spent on that frame and the playing flag; _process advances it by dt, while
 * _draw and frame_size read the picture through _current_frame. Jumps to another animation or
 * frame clear the spent time, so the new frame gets its full duration.
 */
#include "engine/render/animated_sprite.h"

#include <algorithm>
#include <cmath>

#include "engine/render/canvas.h"
#include "engine/render/sprite.h"

namespace engine {

void AnimatedSprite::add_animation(const std::string& name, SpriteAnimation animation) {
    animations_[name] = std::move(animation);
    if (name == animation_) {
        frame_ = 0;
        frame_time_ = 0.0;
    }
}

bool AnimatedSprite::has_animation(std::string_view name) const {
    return animations_.find(name) != animations_.end();
}

const SpriteAnimation* AnimatedSprite::find_animation(std::string_view name) const {
    auto found = animations_.find(name);
    return found == animations_.end() ? nullptr : &found->second;
}

void AnimatedSprite::set_animation(std::string_view name) {
    if (!has_animation(name)) return;
    animation_ = std::string(name);
    frame_ = 0;
    frame_time_ = 0.0;
}

void AnimatedSprite::play(std::string_view name) {
    if (name.empty()) name = animation_;
    const SpriteAnimation* anim = find_animation(name);
    if (!anim) return;
    if (name != animation_) {
        set_animation(name);
    } else if (!playing_ && !anim->loop && frame_ + 1 >= static_cast<int>(anim->frames.size())) {
        // Stopped on the last frame of a non-looping animation counts as finished and starts over;
        // paused on an earlier frame, it goes on from there.
        frame_ = 0;
        frame_time_ = 0.0;
    }
    playing_ = true;
}

void AnimatedSprite::stop() {
    playing_ = false;
    frame_ = 0;
    frame_time_ = 0.0;
}

void AnimatedSprite::pause() {
    playing_ = false;
}

void AnimatedSprite::set_frame(int frame) {
    const SpriteAnimation* anim = find_animation(animation_);
    const int count = anim ? static_cast<int>(anim->frames.size()) : 0;
    frame_ = count > 0 ? std::clamp(frame, 0, count - 1) : 0;
    frame_time_ = 0.0;
}

void AnimatedSprite::_process(double dt) {
    if (!playing_) return;
    const SpriteAnimation* anim = find_animation(animation_);
    if (!anim || anim->frames.empty()) return;
    const double rate = anim->fps * speed_scale_;
    // Written as a negated comparison so that a NaN rate is turned away along with zero and
    // negative ones.
    if (!(rate > 0.0) || !std::isfinite(rate)) return;
    const double step = 1.0 / rate;
    if (!(step > 0.0)) return;
    const int count = static_cast<int>(anim->frames.size());
    frame_time_ += dt;
    if (frame_time_ < step) return;
    // A long frame (or a huge rate) steps several frames at once, counted by division so that any
    // rate costs the same; what is left carries over to the next one.
    const double steps = std::floor(frame_time_ / step);
    // At 8 frames per second a step is 0.125 s: 0.3 s gathered makes 2 steps and leaves 0.05 s.
    frame_time_ = std::fmod(frame_time_, step);
    const double to_last = static_cast<double>(count - 1 - frame_);
    if (steps <= to_last) {
        frame_ += static_cast<int>(steps);
    } else if (anim->loop) {
        // From frame 6 of 8, 5 steps lead to 11 mod 8 = 3. The sum stays a double because `steps`
        // may be too large for an int.
        frame_ = static_cast<int>(std::fmod(static_cast<double>(frame_) + steps, static_cast<double>(count)));
    } else {
        frame_ = count - 1;
        playing_ = false;
        frame_time_ = 0.0;
        // Emitted last, once the state is settled, so a handler may call play() without its
        // changes being overwritten here.
        animation_finished.emit();
    }
}

const AnimationFrame* AnimatedSprite::_current_frame() const {
    const SpriteAnimation* anim = find_animation(animation_);
    if (!anim || anim->frames.empty()) return nullptr;
    return &anim->frames[static_cast<std::size_t>(std::clamp(frame_, 0, static_cast<int>(anim->frames.size()) - 1))];
}

Vec2 AnimatedSprite::frame_size() const {
    const AnimationFrame* f = _current_frame();
    if (!f || !f->texture) return {};
    return f->region ? f->region->size : f->texture->size();
}

void AnimatedSprite::_draw(Canvas& canvas) {
    const AnimationFrame* f = _current_frame();
    if (!f || !f->texture) return;
    const Vec2 size = frame_size();
    canvas.draw_texture_rect(f->texture, sprite_rect(size, centered_, offset_), f->region,
                             Color::white(), flip_h_, flip_v_);
}

}  // namespace engine
