/*
 * Builds a small scene entirely in code: a sky, a moving helicopter, a panel with a title, a
 * button and a pulsing label, and a steady tone. Each node is created through its parent, and the
 * caller receives the root that holds them. After that the scene runs by itself: tweens move the
 * helicopter and scale the label through weak references, while the tone refills its own buffer
 * every frame.
 */
#include "app/skyrend/demo_scene.h"

#include <cmath>

#include "engine/audio/generated_sound_player.h"
#include "engine/core/node2d.h"
#include "engine/core/tween.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/color_rect.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"

namespace {

using engine::Color;
using engine::Vec2;

// Keeps a 440 Hz tone topped up: a generated stream that the game pushes frames into.
class Tone : public engine::GeneratedSoundPlayer {
public:
    // At 44100 frames a second, 0.1 seconds is room for about 4410 frames, so a game frame longer
    // than that can let the tone run dry.
    Tone() : GeneratedSoundPlayer("Tone", {.mix_rate = 44100, .buffer_length_seconds = 0.1}) {}
    void _ready() override {
        set_volume_db(-18.0);
        play();
    }
    void _process(double) override {
        // The free space is read once and then filled completely. At 60 game frames a second that
        // comes to about 735 sound frames each time.
        for (std::size_t n = free_frames(); n > 0; --n) {
            const float v = static_cast<float>(std::sin(phase_) * 0.5);
            // One step is 440/44100 of a full turn, so a wave takes about 100 sound frames. The
            // phase carries over between calls; restarting it at zero would break the wave at each
            // refill and be heard as clicks.
            phase_ += 2.0 * engine::PI * 440.0 / 44100.0;
            push_frame(v, v);
        }
    }

private:
    double phase_ = 0.0;
};

engine::SpriteAnimation helicopter_animation() {
    engine::SpriteAnimation anim;
    anim.fps = 14.0;
    engine::TextureRef sheet = engine::load_texture("pack://assets/sprites/helicopter-sheet.png");
    // Without the sheet the animation has a speed but no frames, and the rest of the scene is
    // still built.
    if (!sheet) return anim;
    // The sheet is one row of four equal pictures: if it were 256 pixels wide, each would be 64
    // wide and the third would start at x = 128.
    const double w = sheet->size().x / 4.0, h = sheet->size().y;
    for (int i = 0; i < 4; ++i) anim.frames.push_back({sheet, engine::Rect2{i * w, 0, w, h}});
    return anim;
}

}  // namespace

std::unique_ptr<engine::Node> make_demo_scene() {
    auto root = std::make_unique<engine::Node2D>("Demo");
    auto& sky = root->create_child<engine::ColorRect>("Sky");
    sky.set_size({1280, 720});
    sky.set_color(Color::from_bytes(0x2b, 0x3a, 0x55));

    auto& heli = root->create_child<engine::AnimatedSprite>("Helicopter");
    heli.add_animation("fly", helicopter_animation());
    heli.play("fly");
    heli.set_position({260, 200});
    // The tween's callback holds a weak reference, so a step that runs after the node is gone does
    // nothing instead of touching freed memory.
    auto heli_ref = heli.weak_ref<engine::AnimatedSprite>();
    // Covers 960 pixels in 4 seconds, 240 a second, at a constant height of 200. The tween sets
    // the whole position, so the starting x of 260 lasts only until its first step.
    heli.create_tween()->value(160, 1120, 4.0, [heli_ref](double x) {
        if (auto* h = heli_ref.get()) h->set_position({x, 200});
    }).set_loops(0);

    auto& ui = root->create_child<engine::CanvasLayer>("Ui", 1);
    auto& panel = ui.create_child<engine::Panel>("Panel", engine::BoxStyle{
        .bg_color = Color::from_bytes(0x1b, 0x1e, 0x2b, 235),
        .border_width = {3, 3, 3, 3},
        .border_color = Color::from_bytes(0xff, 0xe5, 0x6a),
        .corner_radius = {10, 10, 10, 10},
        .shadow_size = 8.0,
    });
    // Centred across the 1280 pixel width, (1280 - 400) / 2 = 440, but set below the middle in
    // height.
    panel.set_rect({{440, 300}, {400, 260}});
    auto& title = panel.create_child<engine::Label>("Title", "KORVANIA: SKYREND");
    title.set_rect({{0, 24}, {400, 40}});
    title.set_align(engine::HAlign::center, engine::VAlign::center);
    title.set_style({.size = 36, .color = Color::from_bytes(0xff, 0xe5, 0x6a), .outline_size = 3,
                     .outline_color = Color::from_bytes(0x3f, 0x3e, 0x56)});
    auto& button = panel.create_child<engine::Button>("Start");
    button.set_text("DEFEND");
    button.set_rect({{100, 170}, {200, 56}});
    button.set_focus_mode(engine::FocusMode::all);
    button.set_font_size(28);
    button.set_style(engine::ButtonState::normal, engine::BoxStyle{
        .bg_color = Color::from_bytes(0x4a, 0x5a, 0x2e),
        .border_width = {2, 2, 2, 2},
        .border_color = Color::from_bytes(0x9a, 0xb0, 0x5c),
        .corner_radius = {6, 6, 6, 6},
    });
    button.set_style(engine::ButtonState::hover, engine::BoxStyle{
        .bg_color = Color::from_bytes(0x62, 0x78, 0x3c),
        .border_width = {2, 2, 2, 2},
        .border_color = Color::from_bytes(0xff, 0xe5, 0x6a),
        .corner_radius = {6, 6, 6, 6},
    });

    auto& pulse = panel.create_child<engine::Label>("Pulse", "engine demo");
    pulse.set_rect({{0, 100}, {400, 40}});
    pulse.set_align(engine::HAlign::center, engine::VAlign::center);
    pulse.set_style({.size = 28, .color = Color::white()});
    // Half of the label's 400 × 40 size, so it grows around its centre; change it together with
    // the rect.
    pulse.set_pivot_offset({200, 20});
    auto pulse_ref = pulse.weak_ref<engine::Label>();
    // The second leg ends at the scale where the first begins, so the 1.2 second cycle repeats
    // without a jump.
    pulse.create_tween()
        ->value(1.0, 1.25, 0.6, [pulse_ref](double s) { if (auto* p = pulse_ref.get()) p->set_scale({s, s}); },
                engine::Ease::sine_in_out)
        .value(1.25, 1.0, 0.6, [pulse_ref](double s) { if (auto* p = pulse_ref.get()) p->set_scale({s, s}); },
               engine::Ease::sine_in_out)
        .set_loops(0);

    root->create_child<Tone>();
    return root;
}
