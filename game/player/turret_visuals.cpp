#include "game/player/turret_visuals.h"

#include <string>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/render/sprite.h"
#include "game/player/turret.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {

engine::TextureRef load_turret_image(const char* key, const char* default_name) {
    const std::string path = engine::join_resource_path(GameConfig::text_value("turret", "sprite_directory", ""),
                                                        GameConfig::text_value("turret", key, default_name));
    return path.empty() ? nullptr : engine::load_texture(path);
}

}  // namespace

void TurretVisuals::build_muzzle_flash() {}

void TurretVisuals::load_sprites() {
    if (engine::Sprite* base = turret_.base_sprite()) {
        if (auto texture = load_turret_image("base_image", "turret_base.png")) {
            base->set_texture(std::move(texture));
        } else {
            engine::log_warning("Could not load turret base sprite.");
        }
    }
    if (engine::Sprite* barrel = turret_.barrel_sprite()) {
        if (auto texture = load_turret_image("barrel_image", "turret_barrel.png")) {
            barrel->set_texture(std::move(texture));
        } else {
            engine::log_warning("Could not load turret barrel sprite.");
        }
    }
}

void TurretVisuals::rebuild_health_bar() {}

void TurretVisuals::refresh_health_bar_colors() {}

void TurretVisuals::refresh_sprites() {}

void TurretVisuals::play_damage_flash() {
    if (damage_flash_) damage_flash_->kill();
    engine::Sprite* base = turret_.base_sprite();
    engine::Sprite* barrel = turret_.barrel_sprite();
    const engine::Color flash =
        GameConfig::color_value("turret", "damage_flash_color", "#ffffff", engine::Color::white())
            .with_alpha(GameConfig::float_value("turret", "damage_flash_alpha", 0.82));
    const auto tint = [base, barrel](engine::Color c) {
        if (base != nullptr) base->set_modulate(c);
        if (barrel != nullptr) barrel->set_modulate(c);
    };
    tint(flash);
    if (!turret_.is_inside_tree()) return;
    damage_flash_ = turret_.create_tween();
    damage_flash_->track(
        GameConfig::float_value("turret", "damage_flash_seconds", 0.1),
        [tint, flash](double t) { tint(flash.lerp(engine::Color::white(), t)); }, engine::Ease::quad_out);
}

void TurretVisuals::play_fire_feedback() {}

void TurretVisuals::update_low_health_warning(double /*dt*/) {}

void TurretVisuals::hide() {
    if (engine::Sprite* base = turret_.base_sprite()) base->hide();
    if (engine::Node2D* pivot = turret_.barrel_pivot()) pivot->hide();
    if (engine::Node2D* bar = turret_.health_bar()) bar->hide();
}

}  // namespace skyrend
