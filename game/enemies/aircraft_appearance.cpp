// The aircraft's look and hitbox, from its type section: a sprite sheet with a looping animation
// whose rate may grow with the aircraft's speed, a rectangle hitbox of configured size and place,
// and the static queries that tell the spawner how tall a type's sprite is before any exists.
//
// Contents: sprite path and static queries · loading the sprite · the animation · the hitbox.
#include <algorithm>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/physics/collision_shape.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "game/enemies/aircraft.h"
#include "game/projectiles/frame_animation.h"

namespace skyrend {
namespace {

double section_float(std::string_view section, std::string_view key, double fallback) {
    return engine::ini_to_real(Aircraft::_aircraft_config_value(section, key, fallback), fallback);
}
int section_int(std::string_view section, std::string_view key, std::int64_t fallback) {
    return static_cast<int>(engine::ini_to_int(Aircraft::_aircraft_config_value(section, key, fallback), fallback));
}
std::string section_text(std::string_view section, std::string_view key) {
    return engine::ini_to_text(Aircraft::_aircraft_config_value(section, key, std::string()));
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Sprite path and static queries
// ---------------------------------------------------------------------------------------------

std::string Aircraft::sprite_path_for_config(std::string_view section) {
    std::string name = section_text(section, "sprite_sheet_image");
    if (name.empty()) name = section_text(section, "sprite_image");
    if (name.empty()) return {};
    return engine::join_resource_path(section_text(section, "sprite_directory"), name);
}

engine::Vec2 Aircraft::get_frame_size_for_config(std::string_view section) {
    const std::string path = sprite_path_for_config(section);
    if (path.empty()) return {};
    const engine::TextureRef sheet = engine::load_texture(path);
    if (!sheet) return {};
    const int columns = std::max(1, section_int(section, "sprite_sheet_columns", 1));
    const int rows = std::max(1, section_int(section, "sprite_sheet_rows", 1));
    return {static_cast<double>(sheet->width()) / columns, static_cast<double>(sheet->height()) / rows};
}

double Aircraft::get_sprite_scale_for_config(std::string_view section) {
    return section_float(section, "sprite_scale", 1.0);
}

engine::Vec2 Aircraft::get_sprite_offset_for_config(std::string_view section) {
    return {section_float(section, "sprite_offset_x", 0.0), section_float(section, "sprite_offset_y", 0.0)};
}

// ---------------------------------------------------------------------------------------------
// Loading the sprite
// ---------------------------------------------------------------------------------------------

engine::Sprite* Aircraft::_sprite() const { return dynamic_cast<engine::Sprite*>(find_child("Sprite")); }

void Aircraft::_load_sprite() {
    engine::Sprite* sprite = _sprite();
    if (!sprite) return;
    const std::string path = sprite_path_for_config(config_section_);
    if (path.empty()) {
        sprite->set_texture(nullptr);
        return;
    }
    engine::TextureRef sheet = engine::load_texture(path);
    if (!sheet) {
        // The sprite keeps whatever it showed before.
        engine::log_warning("Could not load aircraft sprite: " + path);
        return;
    }
    const int columns = std::max(1, _aircraft_int("sprite_sheet_columns", 1));
    const int rows = std::max(1, _aircraft_int("sprite_sheet_rows", 1));
    sprite->set_texture(std::move(sheet));
    sprite->set_hframes(columns);
    sprite->set_vframes(rows);
    const double scale = _aircraft_float("sprite_scale", 1.0);
    sprite->set_scale({scale, scale});
    // Given for an aircraft flying right; the whole aircraft is mirrored for the other way.
    sprite->set_position({_aircraft_float("sprite_offset_x", 0.0), _aircraft_float("sprite_offset_y", 0.0)});
    _configure_animation(sprite->frame_count());  // the sprite bounds the counts, so no overflow
}

// ---------------------------------------------------------------------------------------------
// The animation
// ---------------------------------------------------------------------------------------------

void Aircraft::_configure_animation(int frame_count) {
    animation_enabled_ = _aircraft_bool("animation_enabled", true);
    animation_base_fps_ = std::max(0.0, _aircraft_float("animation_fps", 8.0));
    animation_fps_ = _scaled_animation_fps();
    const int n = std::max(1, frame_count);
    animation_first_frame_ = std::clamp(_aircraft_int("animation_first_frame", 0), 0, n - 1);
    animation_last_frame_ =
        std::max(std::clamp(_aircraft_int("animation_last_frame", n - 1), 0, n - 1), animation_first_frame_);
    if (engine::Sprite* sprite = _sprite())
        sprite->set_frame(std::clamp(sprite->frame(), animation_first_frame_, animation_last_frame_));
    animation_frame_timer_ = 0.0;
}

double Aircraft::_scaled_animation_fps() const {
    // Never slower than configured; faster with speed above the type's base, up to the cap.
    const double base_speed = std::max(1.0, _aircraft_float("aircraft_speed", 100.0));
    const double ratio = std::max(0.1, speed_ / base_speed);
    const double per_ratio = std::max(0.0, _aircraft_float("animation_speed_scale", 0.0));
    const double cap = std::max(1.0, _aircraft_float("animation_speed_max_multiplier", 1.0));
    const double multiplier = std::clamp(1.0 + (ratio - 1.0) * per_ratio, 1.0, cap);
    return animation_base_fps_ * multiplier;
}

void Aircraft::_advance_animation(double dt) {
    if (!animation_enabled_) return;
    advance_looping_frame_animation(_sprite(), animation_first_frame_, animation_last_frame_, animation_fps_,
                                    animation_frame_timer_, dt);
}

int Aircraft::animation_frame() const {
    const engine::Sprite* sprite = _sprite();
    return sprite ? sprite->frame() : 0;
}

// ---------------------------------------------------------------------------------------------
// The hitbox
// ---------------------------------------------------------------------------------------------

void Aircraft::_apply_hitbox_settings() {
    // Shapes are held by value, so this rectangle is this aircraft's alone.
    engine::CollisionShape* shape = first_shape();
    if (!shape) return;
    if (engine::RectangleShape* rect = shape->rectangle())
        rect->size = {_aircraft_float("hitbox_width", 76.0), _aircraft_float("hitbox_height", 28.0)};
    // Centred here for an aircraft flying right; mirrored with the aircraft.
    shape->set_position({_aircraft_float("hitbox_offset_x", 0.0), _aircraft_float("hitbox_offset_y", 0.0)});
}

}  // namespace skyrend
