// The turret's sprites by damage stage, the damage flash, the recoil and the muzzle flash.
// (The health bar and its pulse are in turret_visuals_health_bar.cpp.)
//
// Contents: damage stages · sprites · damage flash · fire feedback · destruction
#include "game/player/turret_visuals.h"

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/files/paths.h"
#include "engine/math/color.h"
#include "engine/render/polygon_node.h"
#include "engine/render/sprite.h"
#include "game/player/turret.h"
#include "game/systems/game_config.h"

namespace skyrend {

namespace {

// Turns the turret's health and shots into pictures and short animations, with file names,
// placement and timings read from the `[turret]` settings. The health ratio picks a damage stage,
// the stage picks a row in an image table, and the loaded texture is scaled and positioned on the
// turret's sprite. Loading the barrel also records its rest position, which the recoil starts from
// and returns to, so the barrel must be loaded before the first shot. Effects run as tweens on the
// turret; outside the scene tree they restore the resting look at once.
struct ImageKey {
    const char* key;
    const char* default_name;
};

// Indexed directly by the result of `turret_damage_stage`, so it needs one entry for each stage 0
// to 3, least damaged first.
constexpr std::array<ImageKey, 4> BASE_IMAGES{{{"base_image", "turret_base.png"},
                                               {"base_image_damaged_1", "turret_base_2.png"},
                                               {"base_image_damaged_2", "turret_base_3.png"},
                                               {"base_image_damaged_3", "turret_base_4.png"}}};
// Indexed by `turret_barrel_stage`, which yields only 0 or 1.
constexpr std::array<ImageKey, 2> BARREL_IMAGES{{{"barrel_image", "turret_barrel.png"},
                                                 {"barrel_image_damaged", "turret_barrel_2.png"}}};
constexpr ImageKey WRECK_IMAGE{"wreck_image", "turret_wreck.png"};

// A flame pointing up the barrel, its root on the muzzle.
const std::vector<engine::Vec2> MUZZLE_FLASH_POINTS{{-7.0, 0.0}, {-3.0, -14.0}, {0.0, -28.0},
                                                    {4.0, -13.0},  {8.0, 0.0},    {0.0, 6.0}};
constexpr engine::Color MUZZLE_FLASH_FALLBACK = engine::Color::from_bytes(0xff, 0xe5, 0x6a);
constexpr int MUZZLE_FLASH_Z_INDEX = 8;  // in front of the turret's sprites

engine::TextureRef load_turret_image(const ImageKey& image) {
    // The settings are read on each call, so a changed file name takes effect at the next load.
    const std::string path = engine::join_resource_path(GameConfig::text_value("turret", "sprite_directory", ""),
                                                        GameConfig::text_value("turret", image.key, image.default_name));
    // An empty path gives a null texture without calling the loader; callers must check for null.
    return path.empty() ? nullptr : engine::load_texture(path);
}

// Shows `texture` scaled by `[turret] <prefix>_scale`, with the image point (pivot_x, pivot_y)
// on the parent's origin and then shifted by the offset. Returns the sprite's new position.
engine::Vec2 place_turret_sprite(engine::Sprite& sprite, engine::TextureRef texture, const std::string& prefix) {
    const double s = GameConfig::float_value("turret", prefix + "_scale", 1.0);
    const engine::Vec2 pivot{GameConfig::float_value("turret", prefix + "_pivot_x", 0.0),
                             GameConfig::float_value("turret", prefix + "_pivot_y", 0.0)};
    const engine::Vec2 offset{GameConfig::float_value("turret", prefix + "_offset_x", 0.0),
                              GameConfig::float_value("turret", prefix + "_offset_y", 0.0)};
    sprite.set_texture(std::move(texture));
    sprite.set_scale({s, s});
    // The pivot is measured in unscaled image pixels, so it is scaled, while the offset is added
    // as it is. With scale 0.5, pivot (0, 40) and offset (0, 10), the position is (0, -20) + (0,
    // 10) = (0, -10); the pivot point is then drawn 20 below that, at (0, 10), which is exactly
    // the offset.
    const engine::Vec2 position = pivot * -s + offset;
    sprite.set_position(position);
    return position;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Damage stages
// ---------------------------------------------------------------------------------------------

int turret_damage_stage(double health_ratio) {
    // The tests run from high to low, so each needs only a lower bound: 0.6 fails the first,
    // passes the second and gives stage 1.
    if (health_ratio >= 0.75) return 0;
    if (health_ratio >= 0.5) return 1;
    if (health_ratio >= 0.25) return 2;
    return 3;
}

int turret_barrel_stage(int damage_stage) { return damage_stage == 0 ? 0 : 1; }

int lit_health_segments(double health_ratio, int segment_count) {
    // With 20 segments, 0.33 gives 6.6 and lights 7, while 0.02 gives 0.4 and lights none, so a
    // living turret can show an empty row.
    return static_cast<int>(std::round(health_ratio * segment_count));
}

// ---------------------------------------------------------------------------------------------
// Sprites
// ---------------------------------------------------------------------------------------------

void TurretVisuals::load_sprites() {
    // Both loads run even when the stage is unchanged, so that a reload picks up new pictures,
    // scales and pivots.
    _load_base_sprite();
    _load_barrel_sprite();
}

void TurretVisuals::refresh_sprites() {
    const int stage = turret_damage_stage(turret_.get_health_ratio());
    // Comparing with the recorded stage handles a hit that skips stages: from 0.8 to 0.3 the base
    // goes straight from 0 to 2. A further drop to 0.2 reloads only the base, because the barrel
    // stays at stage 1.
    if (stage != base_image_stage) _load_base_sprite();
    if (turret_barrel_stage(stage) != barrel_image_stage) _load_barrel_sprite();
}

void TurretVisuals::_load_base_sprite() {
    engine::Sprite* base = turret_.base_sprite();
    if (base == nullptr) return;
    // Recorded before loading, so a picture that fails is not retried until the stage changes.
    base_image_stage = turret_damage_stage(turret_.get_health_ratio());
    engine::TextureRef texture = load_turret_image(BASE_IMAGES[static_cast<std::size_t>(base_image_stage)]);
    if (!texture) {
        engine::log_warning("Could not load turret base sprite.");
        // The sprite keeps its previous texture, scale and position when the load fails.
        return;
    }
    place_turret_sprite(*base, std::move(texture), "base");
}

void TurretVisuals::_load_barrel_sprite() {
    engine::Sprite* barrel = turret_.barrel_sprite();
    if (barrel == nullptr) return;
    barrel_image_stage = turret_barrel_stage(turret_damage_stage(turret_.get_health_ratio()));
    engine::TextureRef texture = load_turret_image(BARREL_IMAGES[static_cast<std::size_t>(barrel_image_stage)]);
    if (!texture) {
        engine::log_warning("Could not load turret barrel sprite.");
        return;
    }
    // Recoil measures from this stored position, so it has to follow every new placement of the
    // barrel.
    barrel_rest_position = place_turret_sprite(*barrel, std::move(texture), "barrel");
}

// ---------------------------------------------------------------------------------------------
// Damage flash
// ---------------------------------------------------------------------------------------------

void TurretVisuals::play_damage_flash() {
    // Stops the earlier fade, which would otherwise keep writing the same tint as the new one.
    if (damage_flash_tween_) damage_flash_tween_->kill();
    engine::Sprite* base = turret_.base_sprite();
    engine::Sprite* barrel = turret_.barrel_sprite();
    const engine::Color flash =
        GameConfig::color_value("turret", "damage_flash_color", "#ffffff", engine::Color::white())
            .with_alpha(GameConfig::float_value("turret", "damage_flash_alpha", 0.82));
    // The tween may outlive the sprites, so the lambda holds weak references and checks them at
    // each step. A missing sprite gets an empty reference and is skipped.
    const auto tint = [base = base != nullptr ? base->weak_ref<engine::Sprite>() : engine::WeakRef<engine::Sprite>(),
                       barrel = barrel != nullptr ? barrel->weak_ref<engine::Sprite>()
                                                  : engine::WeakRef<engine::Sprite>()](engine::Color c) {
        if (engine::Sprite* b = base.get()) b->set_modulate(c);
        if (engine::Sprite* b = barrel.get()) b->set_modulate(c);
    };
    tint(flash);
    if (!turret_.is_inside_tree()) {  // no clock to fade by
        tint(engine::Color::white());
        return;
    }
    damage_flash_tween_ = turret_.create_tween();
    // White is the untinted state. With the default colour and alpha, only the alpha moves: 0.82
    // at the start, 0.91 at t = 0.5 and 1 at the end.
    damage_flash_tween_->track(
        GameConfig::float_value("turret", "damage_flash_seconds", 0.1),
        [tint, flash](double t) { tint(flash.lerp(engine::Color::white(), t)); }, engine::Ease::quad_out);
}

// ---------------------------------------------------------------------------------------------
// Fire feedback
// ---------------------------------------------------------------------------------------------

void TurretVisuals::build_muzzle_flash() {
    engine::Node2D* pivot = turret_.barrel_pivot();
    // A flash that still exists is kept, so a repeated call adds no second node.
    if (pivot == nullptr || muzzle_flash_) return;
    // Being a child of the pivot, the flash turns with the barrel without any work per frame.
    auto& flash = pivot->create_child<engine::PolygonNode>("MuzzleFlash");
    flash.set_points(MUZZLE_FLASH_POINTS);
    flash.set_color(MUZZLE_FLASH_FALLBACK.with_alpha(0.0));
    flash.set_z_index(MUZZLE_FLASH_Z_INDEX);
    flash.hide();
    muzzle_flash_ = flash.weak_ref<engine::PolygonNode>();
}

void TurretVisuals::play_fire_feedback() {
    _play_recoil();
    _play_muzzle_flash();
}

void TurretVisuals::_play_recoil() {
    if (recoil_tween_) recoil_tween_->kill();
    engine::Sprite* barrel = turret_.barrel_sprite();
    if (barrel == nullptr) return;
    // Each kick starts from the stored rest position, not the sprite's current one; otherwise
    // shots fired during a recovery would push the barrel further back each time.
    const engine::Vec2 rest = barrel_rest_position;
    // Down the barrel in the pivot's frame, so it pushes back along the barrel at any angle.
    const engine::Vec2 kicked = rest + engine::Vec2{0.0, GameConfig::float_value("turret", "recoil_pixels", 5.0)};
    barrel->set_position(kicked);
    if (!turret_.is_inside_tree()) {
        barrel->set_position(rest);
        return;
    }
    recoil_tween_ = turret_.create_tween();
    recoil_tween_->track(
        GameConfig::float_value("turret", "recoil_recover_seconds", 0.08),
        [barrel = barrel->weak_ref<engine::Sprite>(), kicked, rest](double t) {
            // With rest (0, -20) and a 5 pixel recoil, the barrel jumps to (0, -15), and t = 0.4
            // puts it at (0, -17).
            if (engine::Sprite* b = barrel.get()) b->set_position(kicked + (rest - kicked) * t);
        },
        engine::Ease::quad_out);
}

void TurretVisuals::_play_muzzle_flash() {
    if (muzzle_flash_tween_) muzzle_flash_tween_->kill();
    engine::PolygonNode* flash = muzzle_flash_.get();
    if (flash == nullptr) return;
    // The muzzle and the flash are both children of the pivot, so the position can be copied
    // without conversion. Without a muzzle the flash stays where it was.
    if (engine::Node2D* muzzle = turret_.muzzle()) flash->set_position(muzzle->position());
    const double scale = GameConfig::float_value("turret", "muzzle_flash_scale", 1.0);
    flash->set_scale({scale, scale});
    // Alpha is forced to 1 so the fade starts fully opaque, whatever alpha the setting carries.
    const engine::Color color =
        GameConfig::color_value("turret", "muzzle_flash_color", "#ffe763", MUZZLE_FLASH_FALLBACK).with_alpha(1.0);
    flash->set_color(color);
    flash->show();
    if (!turret_.is_inside_tree()) {
        flash->hide();
        return;
    }
    const auto ref = muzzle_flash_;
    muzzle_flash_tween_ = turret_.create_tween();
    // The value runs from 1 down to 0 and serves as the alpha; the callback hides the node once
    // the fade is over.
    muzzle_flash_tween_
        ->value(1.0, 0.0, GameConfig::float_value("turret", "muzzle_flash_seconds", 0.06),
                [ref, color](double a) {
                    if (engine::PolygonNode* f = ref.get()) f->set_color(color.with_alpha(a));
                })
        .callback([ref] {
            if (engine::PolygonNode* f = ref.get()) f->hide();
        });
}

// ---------------------------------------------------------------------------------------------
// Destruction
// ---------------------------------------------------------------------------------------------

void TurretVisuals::show_wreck() {
    // A fade still running would tint the wreck after the reset to white below.
    if (damage_flash_tween_) damage_flash_tween_->kill();
    if (engine::Sprite* base = turret_.base_sprite()) {
        base->set_modulate(engine::Color::white());
        if (engine::TextureRef wreck = load_turret_image(WRECK_IMAGE)) {
            // The wreck uses the base's scale, pivot and offset settings, so its picture has to be
            // laid out like the base pictures.
            place_turret_sprite(*base, std::move(wreck), "base");
        } else {
            engine::log_warning("Could not load turret wreck sprite.");
            base->hide();
        }
    }
    if (engine::Node2D* pivot = turret_.barrel_pivot()) pivot->hide();
    if (engine::Node2D* bar = turret_.health_bar()) bar->hide();
}

}  // namespace skyrend
