/*
 * Moves a casing through two phases told apart by resting_: flight with gravity, spin and damped
 * bounces, then a rest and a fade timed by rest_clock_. _ready reads the tuning values and setup
 * gives the starting state; _settle is the one-way step from flight to rest, after which _process
 * does nothing but call _fade.
 */
#include "game/effects/shell_casing.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/random.h"
#include "engine/core/easing.h"
#include "game/systems/game_config.h"

namespace skyrend {

ShellCasing::ShellCasing() : Sprite("ShellCasing") {}

void ShellCasing::_ready() {
    gravity_ = GameConfig::float_value("turret", "shell_casing_gravity", 1400.0);
    rest_seconds_ = GameConfig::float_value("turret", "shell_casing_rest_seconds", 2.5);
    fade_seconds_ = GameConfig::float_value("turret", "shell_casing_fade_seconds", 0.6);
    bounce_damping_ = GameConfig::float_value("turret", "shell_casing_bounce_damping", 0.4);
    ground_friction_ = GameConfig::float_value("turret", "shell_casing_ground_friction", 0.65);
}

void ShellCasing::setup(engine::Vec2 spawn_position, engine::Vec2 initial_velocity, double spin_speed,
                        double landing_y, engine::TextureRef casing_texture, double casing_scale) {
    set_position(spawn_position);
    velocity_ = initial_velocity;
    spin_ = spin_speed;
    landing_y_ = landing_y;
    set_texture(std::move(casing_texture));
    set_scale({casing_scale, casing_scale});
    set_rotation(engine::Rng::global().randf_range(0.0, 2.0 * std::numbers::pi));
}

void ShellCasing::_process(double dt) {
    if (resting_) {
        _fade(dt);
        return;
    }
    velocity_.y += gravity_ * dt;
    set_position(position() + velocity_ * dt);
    set_rotation(rotation() + spin_ * dt);
    if (position().y < landing_y_) return;
    // Put back on the line, since a long step can end well below it and the next frame could then
    // count as another landing.
    set_position({position().x, landing_y_});
    // With damping 0.4 a landing at 200 rebounds at 80, which is still above 70 when it comes
    // down; the next rebound is about 32, and that landing settles.
    if (std::abs(velocity_.y) > BOUNCE_MIN_SPEED) {
        velocity_.y = -velocity_.y * bounce_damping_;
        velocity_.x *= ground_friction_;
        spin_ *= ground_friction_;
        return;
    }
    _settle();
    _fade(dt);
}

void ShellCasing::_settle() {
    resting_ = true;
    velocity_ = {};
    spin_ = 0.0;
    // A quarter turn, varied by up to 0.3 radians so that casings do not all lie alike.
    set_rotation(std::numbers::pi / 2.0 + engine::Rng::global().randf_range(-0.3, 0.3));
    rest_clock_ = 0.0;
    fading_ = false;
}

void ShellCasing::_fade(double dt) {
    // Counted here rather than by a tween, so the many casings of a long burst allocate nothing
    // when they settle. Time left over from the rest carries into the fade, and the last frame of
    // the fade frees the casing, as a chained tween would.
    rest_clock_ += dt;
    if (!fading_) {
        const double rest = std::max(0.0, rest_seconds_);
        if (rest_clock_ < rest) return;
        // With a rest of 2.5 and a clock of 2.53, the fade starts in this same call, 0.03 seconds
        // in.
        rest_clock_ = std::max(0.0, rest_clock_ - rest);
        fading_ = true;
    }
    const double fade = std::max(0.0, fade_seconds_);
    const bool ends = rest_clock_ >= fade;
    // A fade time of zero skips the division: the casing turns transparent and is freed at once.
    const double progress = engine::ease(engine::Ease::linear, fade > 0.0 ? (ends ? 1.0 : rest_clock_ / fade) : 1.0);
    set_modulate(modulate().with_alpha(1.0 + (0.0 - 1.0) * progress));
    if (ends) queue_free();
}

}  // namespace skyrend
