/*
 * Cuts a sheet of two side-by-side frames into a looping animation and centres it in a fixed
 * square that takes no pointer input. The sheet is passed in, so one load can serve several stars.
 * Without a sheet the sprite stays null, and start and stop do nothing.
 */
#include "game/battle/battle_summary_star.h"

#include "engine/core/log.h"
#include "engine/render/animated_sprite.h"

namespace skyrend {

engine::TextureRef NewBestStar::load_sheet() {
    engine::TextureRef sheet = engine::load_texture(SHEET_PATH);
    if (!sheet) engine::log_warning("Could not load new best star sheet.");
    return sheet;
}

NewBestStar::NewBestStar(std::string name, const engine::TextureRef& sheet, double fps)
    : engine::Control(std::move(name)) {
    set_custom_minimum_size({SIDE, SIDE});
    set_clip_contents(true);
    set_pointer_filter(engine::PointerFilter::ignore);
    set_size_flags_horizontal(engine::SizeFlags::shrink_begin);
    set_size_flags_vertical(engine::SizeFlags::shrink_center);  // stays square in a taller row
    // The minimum size is already set, so a star without a sheet still keeps its place in a row.
    if (!sheet) return;
    // A 68 × 34 sheet gives frames at x = 0 and x = 34.
    const int frame_w = sheet->width() / 2;
    const int frame_h = sheet->height();
    engine::SpriteAnimation loop{.fps = fps, .loop = true};
    for (int i = 0; i < 2; ++i)
        loop.frames.push_back({sheet, engine::Rect2{{double(i * frame_w), 0.0}, {double(frame_w), double(frame_h)}}});
    auto& sprite = create_child<engine::AnimatedSprite>("Sprite");
    sprite.add_animation("shine", std::move(loop));
    sprite.set_animation("shine");
    sprite.set_centered(true);
    sprite.set_position({SIDE / 2.0, SIDE / 2.0});
    sprite_ = &sprite;
}

void NewBestStar::start() {
    if (sprite_) sprite_->play("shine");
}

void NewBestStar::stop() {
    if (sprite_) sprite_->stop();
}

}  // namespace skyrend
