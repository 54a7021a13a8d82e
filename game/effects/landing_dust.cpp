/*
 * Plays a single-row sheet once on the node itself, which is its own sprite, and then frees it.
 * _ready loads the sheet and fixes the frame count, _process steps the frames, and setup just
 * places the node, so it can run before or after _ready.
 */
#include "game/effects/landing_dust.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/render/texture.h"
#include "game/effects/sheet_frames.h"
#include "game/systems/game_config.h"

namespace skyrend {

LandingDust::LandingDust() : Sprite("LandingDust") {}

void LandingDust::setup(engine::Vec2 spawn_position, double effect_scale) {
    set_position(spawn_position);
    set_scale({effect_scale, effect_scale});
}

void LandingDust::_ready() {
    const std::string name =
        GameConfig::text_value("paratrooper", "landing_dust_image", "trooper_landing_dust_sheet.png");
    std::string path;
    // A name that is already a full pack or save path is used as it stands.
    if (engine::is_pack_path(name) || engine::is_save_path(name)) path = name;
    else path = engine::join_resource_path(GameConfig::text_value("paratrooper", "sprite_directory", ""), name);
    engine::TextureRef sheet = path.empty() ? nullptr : engine::load_texture(path);
    if (!sheet) {
        engine::log_warning("Could not load landing dust sheet.");
        queue_free();
        return;
    }
    // The column count comes from the configuration, not from the image. Its lower limit of 1
    // keeps last_frame_ from going negative.
    const int columns = static_cast<int>(
        std::clamp<std::int64_t>(GameConfig::int_value("paratrooper", "landing_dust_columns", 4), 1, 4096));
    set_texture(std::move(sheet));
    set_hframes(columns);
    set_vframes(1);
    set_frame(0);
    last_frame_ = columns - 1;
    animation_fps_ = std::max(0.0, GameConfig::float_value("paratrooper", "landing_dust_fps", 16.0));
    set_z_index(static_cast<int>(GameConfig::int_value("paratrooper", "landing_dust_z_index", 0)));
}

void LandingDust::_process(double dt) {
    if (!(animation_fps_ > 0.0) || !texture()) {
        queue_free();
        return;
    }
    if (advance_sheet_frames(*this, dt, animation_fps_, frame_timer_, last_frame_)) queue_free();
}

}  // namespace skyrend
