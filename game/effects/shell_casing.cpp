#include "game/effects/shell_casing.h"

#include <cmath>
#include <numbers>

#include "engine/core/random.h"
#include "engine/core/tween.h"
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
    if (resting_) return;
    velocity_.y += gravity_ * dt;
    set_position(position() + velocity_ * dt);
    set_rotation(rotation() + spin_ * dt);
    if (position().y < landing_y_) return;
    set_position({position().x, landing_y_});
    if (std::abs(velocity_.y) > BOUNCE_MIN_SPEED) {
        velocity_.y = -velocity_.y * bounce_damping_;
        velocity_.x *= ground_friction_;
        spin_ *= ground_friction_;
        return;
    }
    _settle();
}

void ShellCasing::_settle() {
    resting_ = true;
    velocity_ = {};
    spin_ = 0.0;
    set_rotation(std::numbers::pi / 2.0 + engine::Rng::global().randf_range(-0.3, 0.3));
    auto fade = create_tween();
    fade->interval(std::max(0.0, rest_seconds_));
    fade->value(1.0, 0.0, std::max(0.0, fade_seconds_),
                [this](double alpha) { set_modulate(modulate().with_alpha(alpha)); });
    fade->callback([this] { queue_free(); });
}

}  // namespace skyrend
