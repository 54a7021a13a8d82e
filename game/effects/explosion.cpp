/*
 * Plays one randomly picked sprite sheet and then frees its node. Entering the tree runs _ready,
 * which loads the sheet, derives the frame grid from the image size and leaves the sprite on the
 * first frame; _process then hands the sprite and the timer to advance_sheet_frames until that
 * reports the end. Position and scale come from setup, which touches nothing that _ready sets, so
 * the two can run in either order.
 */
#include "game/effects/explosion.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/render/texture.h"
#include "game/effects/effect_config.h"
#include "game/effects/sheet_frames.h"
#include "game/systems/game_config.h"

namespace skyrend {

Explosion::Explosion() : Node2D("Explosion"), rng_(engine::Rng::fresh()) {}

void Explosion::setup(engine::Vec2 spawn_position, double effect_scale) {
    set_position(spawn_position);
    set_scale({effect_scale, effect_scale});
}

std::string Explosion::_pick_sheet_path() {
    const std::vector<std::string> sheets = split_config_list(GameConfig::text_value(
        "explosion", "sprite_sheet_images", "explosion01-sheet.png,explosion02-sheet.png,explosion03-sheet.png"));
    if (sheets.empty()) return {};
    const auto pick = static_cast<std::size_t>(rng_.randi_range(0, static_cast<std::int64_t>(sheets.size()) - 1));
    const std::string name = trim_text(sheets[pick]);
    // A blank entry, as in "a.png, ,b.png", survives the split and can be picked; it then counts
    // as no sheet.
    if (name.empty()) return {};
    return engine::join_resource_path(GameConfig::text_value("explosion", "sprite_directory", "pack://assets/effects"),
                                      name);
}

void Explosion::_ready() {
    rng_.seed(engine::Rng::next_seed());
    sprite_ = engine::WeakRef<engine::Sprite>();
    auto* sprite = dynamic_cast<engine::Sprite*>(find_child("Sprite"));
    if (!sprite) return;  // nothing to show: the first update removes it
    sprite_ = sprite->weak_ref<engine::Sprite>();

    const std::string path = _pick_sheet_path();
    engine::TextureRef sheet = path.empty() ? nullptr : engine::load_texture(path);
    if (!sheet) {
        engine::log_warning("Could not load explosion sprite sheet.");
        queue_free();
        return;
    }
    const auto frame_width = std::max<std::int64_t>(1, GameConfig::int_value("explosion", "frame_width", 100));
    const auto frame_height = std::max<std::int64_t>(1, GameConfig::int_value("explosion", "frame_height", 100));
    // A 500 by 300 image with 100 by 100 frames gives 5 columns and 3 rows, so last_frame_ becomes
    // 14. An image smaller than one frame still counts as one.
    const int columns = static_cast<int>(std::max<std::int64_t>(1, sheet->width() / frame_width));
    const int rows = static_cast<int>(std::max<std::int64_t>(1, sheet->height() / frame_height));
    sprite->set_texture(std::move(sheet));
    sprite->set_hframes(columns);
    sprite->set_vframes(rows);
    first_frame_ = 0;
    last_frame_ = std::max(0, columns * rows - 1);
    sprite->set_frame(first_frame_);
    animation_fps_ = std::max(0.0, GameConfig::float_value("explosion", "animation_fps", 12.0));
    set_z_index(static_cast<int>(GameConfig::int_value("explosion", "z_index", 80)));
}

void Explosion::_process(double dt) {
    engine::Sprite* sprite = sprite_.get();
    // At a rate of zero advance_sheet_frames would never report the end and the node would stay
    // for good, so it is freed here.
    if (!sprite || !(animation_fps_ > 0.0)) {
        queue_free();
        return;
    }
    if (advance_sheet_frames(*sprite, dt, animation_fps_, frame_timer_, last_frame_)) queue_free();
}

}  // namespace skyrend
