#pragma once
// AnimatedSprite: named animations of frames, stepped with the tree's dt. It is a node like any
// other, so the world pause freezes it unless its process mode says otherwise.
//
//   SpriteAnimation wave{.fps = 8.0, .loop = true};
//   for (int i = 0; i < columns; ++i) wave.frames.push_back({sheet->copy_region(i * w, 0, w, h)});
//   auto& flag = menu.create_child<AnimatedSprite>("MainMenuFlag");
//   flag.add_animation("wave", std::move(wave));
//   flag.play("wave");
//   flag.animation_finished.connect(menu, [] { ... });   // non-looping animations only
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/node2d.h"
#include "engine/core/signal.h"
#include "engine/math/rect.h"
#include "engine/render/texture.h"

namespace engine {

/// One frame: a picture, or a part of one (a sheet cell).
struct AnimationFrame {
    TextureRef texture = nullptr;
    std::optional<Rect2> region = std::nullopt;  ///< texture pixels; the whole picture when absent
};

/// A sequence of frames shown at a fixed rate.
struct SpriteAnimation {
    std::vector<AnimationFrame> frames = {};
    double fps = 5.0;  ///< frames per second; 0 or less holds the current frame
    bool loop = true;
};

class AnimatedSprite : public Node2D {
public:
    explicit AnimatedSprite(std::string name = "AnimatedSprite") : Node2D(std::move(name)) {}

    /// Emitted when a non-looping animation has shown its last frame for its full time.
    Signal<> animation_finished;

    /// Adds or replaces an animation. Replacing the current one restarts it from frame 0.
    void add_animation(const std::string& name, SpriteAnimation animation);
    bool has_animation(std::string_view name) const;
    /// Non-owning; null for an unknown name. Valid until the animation is replaced.
    const SpriteAnimation* find_animation(std::string_view name) const;

    /// Plays `name` (the current animation when empty) from frame 0 if it is another one, or
    /// on from where it is; a finished non-looping animation starts again. Unknown names do
    /// nothing.
    void play(std::string_view name = {});
    /// Stops and goes back to frame 0.
    void stop();
    /// Stops on the frame shown.
    void pause();
    bool is_playing() const { return playing_; }

    /// The current animation's name (empty before any play or set_animation).
    const std::string& animation() const { return animation_; }
    /// Makes `name` current at frame 0 without playing it.
    void set_animation(std::string_view name);
    /// The frame index within the current animation.
    int frame() const { return frame_; }
    /// Shows a frame (clamped) and restarts its time.
    void set_frame(int frame);
    /// Multiplies the animation's rate.
    double speed_scale() const { return speed_scale_; }
    void set_speed_scale(double scale) { speed_scale_ = scale; }

    bool centered() const { return centered_; }
    void set_centered(bool centered) { centered_ = centered; }
    Vec2 offset() const { return offset_; }
    void set_offset(Vec2 offset) { offset_ = offset; }
    bool flip_h() const { return flip_h_; }
    void set_flip_h(bool flip) { flip_h_ = flip; }
    bool flip_v() const { return flip_v_; }
    void set_flip_v(bool flip) { flip_v_ = flip; }

    /// Size in pixels of the frame shown; (0, 0) when there is none.
    Vec2 frame_size() const;

    void _process(double dt) override;
    void _draw(Canvas& canvas) override;

private:
    const AnimationFrame* _current_frame() const;

    std::map<std::string, SpriteAnimation, std::less<>> animations_;
    std::string animation_;
    int frame_ = 0;
    double frame_time_ = 0.0;
    double speed_scale_ = 1.0;
    bool playing_ = false;
    bool centered_ = true;
    Vec2 offset_;
    bool flip_h_ = false;
    bool flip_v_ = false;
};

}  // namespace engine
