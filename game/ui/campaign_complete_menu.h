#pragma once
// The campaign complete screen, scene `CampaignCompleteMenu`: the reward for freeing the last
// location, opened by the battle's continue button after that victory. Over the main menu's
// backdrop, fireworks burst in the sky behind the bobbing title, the waving flag and the gun;
// a panel shows "CAMPAIGN COMPLETE", the defender medal, the campaign score and three
// campaign statistics summed over the best battle of every location, and buttons to the main
// menu, the credits and out of the game.
//
//   tree.change_scene("CampaignCompleteMenu");     // built when entered
//   auto* screen = tree.current_scene_as<CampaignCompleteMenu>();
//   screen->_fire_burst_at({640, 170});            // one more burst
//
// Contents: number formats · fireworks · the screen
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/math/color.h"
#include "engine/math/vec2.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "game/systems/ui_style.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/picture.h"

namespace skyrend {

class TitleLetters;

// ---------------------------------------------------------------------------------------------
// Number formats
// ---------------------------------------------------------------------------------------------

/// "p% (count/total)" with p = count × 100 / total rounded half away from zero, all three in
/// the game's number format (`format_number`); "0% (0/0)" when `total` is 0 or less.
std::string _format_percent_value(std::int64_t count, std::int64_t total);

// ---------------------------------------------------------------------------------------------
// Fireworks
// ---------------------------------------------------------------------------------------------

/// One spark of a firework burst.
struct FireworkParticle {
    engine::Vec2 position;   ///< screen pixels
    engine::Vec2 velocity;   ///< pixels per second
    engine::Color color;     ///< with its opacity
    double life = 0.0;       ///< seconds left
    double max_life = 0.0;   ///< seconds, always fireworks::MAX_LIFE
    int size = 0;            ///< side of its square, whole pixels
};

namespace fireworks {
inline constexpr double MAX_LIFE = 1.45;               ///< seconds
inline constexpr std::size_t BURST_LIMIT = 180;        ///< no burst while more sparks are alive
inline constexpr int MIN_SPARKS = 24;                  ///< per burst
inline constexpr int MAX_SPARKS = 34;
inline constexpr double GRAVITY = 36.0;                ///< pixels per second squared
inline constexpr double OPENING_COOLDOWN = 0.55;       ///< seconds after the opening bursts
inline constexpr double MIN_COOLDOWN = 0.45;           ///< seconds between random bursts
inline constexpr double MAX_COOLDOWN = 0.95;
/// One colour per burst.
inline constexpr std::array<engine::Color, 5> PALETTE{
    engine::Color::from_bytes(0xff, 0xe5, 0x6a).with_alpha(0.92),
    engine::Color::from_bytes(0xff, 0xaf, 0x4d).with_alpha(0.9),
    engine::Color::from_bytes(0xff, 0x5e, 0x7f).with_alpha(0.9),
    engine::Color::from_bytes(0x8c, 0xdd, 0xd9).with_alpha(0.9),
    engine::Color::from_bytes(0x8c, 0x5d, 0xb0).with_alpha(0.88),
};
/// Where the five opening bursts go off, pixels.
inline constexpr std::array<engine::Vec2, 5> OPENING_BURSTS{
    engine::Vec2{180.0, 180.0}, engine::Vec2{410.0, 125.0}, engine::Vec2{640.0, 170.0},
    engine::Vec2{870.0, 125.0}, engine::Vec2{1100.0, 180.0},
};
}  // namespace fireworks

/// The full-screen drawing surface of the fireworks; lets the pointer through. It draws the
/// sparks of a list owned by the screen, which outlives it.
class FireworksLayer : public engine::Control {
public:
    explicit FireworksLayer(const std::vector<FireworkParticle>& particles);
    /// Each spark a filled square centred on it, fading with its life and shrinking by a pixel
    /// (never below 2) once less than 45 % of it is left.
    void _draw(engine::Canvas& canvas) override;

private:
    const std::vector<FireworkParticle>& particles_;
};

// ---------------------------------------------------------------------------------------------
// The screen
// ---------------------------------------------------------------------------------------------

/// Space below the completion panel's content, pixels: as on its other sides, so the buttons
/// have room.
inline constexpr double COMPLETION_PANEL_BOTTOM_PADDING = UiStyle::PANEL_PADDING;

/// The campaign complete screen. Its root control builds everything when it enters the tree;
/// every pointer below is to a child it owns and lives as long as the screen.
class CampaignCompleteMenu : public engine::Control {
public:
    CampaignCompleteMenu();
    ~CampaignCompleteMenu() override;

    /// Builds the screen once: music, backdrop, fireworks, decorations, panel, credits.
    void _ready() override;
    /// Steps the fireworks (the title animates itself).
    void _process(double dt) override;

    // --- fireworks ------------------------------------------------------------------------
    /// Every live spark.
    std::vector<FireworkParticle> firework_particles;
    /// Seconds until the next random burst.
    double firework_cooldown = 0.0;
    /// All firework draws; seeded afresh when the screen opens.
    engine::Rng firework_rng{0};

    /// Counts down to the next burst, ages and moves the sparks (gravity pulls them down).
    void _step_fireworks(double dt);
    /// A burst at a random place in the upper sky.
    void _fire_burst();
    /// A burst of 24 to 34 sparks of one palette colour at `centre`; nothing while more than
    /// 180 sparks are alive.
    void _fire_burst_at(engine::Vec2 centre);

    // --- the screen's parts (owned by the screen) ----------------------------------------
    FireworksLayer* fireworks_layer = nullptr;
    TitleLetters* title = nullptr;
    engine::Panel* completion_panel = nullptr;
    engine::Column* completion_content = nullptr;
    engine::Picture* medal = nullptr;              ///< null when the picture does not load
    engine::Label* medal_label = nullptr;
    engine::Grid* stats_table = nullptr;
    /// The values of "Final Campaign Score", "Accuracy", "Aircraft Destroyed" and
    /// "Paratroopers Destroyed", in that order.
    std::array<engine::Label*, 4> stat_values{};
    engine::Button* main_menu_button = nullptr;
    engine::Button* credits_button = nullptr;
    engine::Button* exit_button = nullptr;
    engine::Control* credits_overlay = nullptr;    ///< draw layer 200, hidden at start
    engine::Button* credits_back_button = nullptr;

    // --- buttons --------------------------------------------------------------------------
    /// "MAIN MENU": changes to `MainMenu`.
    void _on_main_menu_pressed();
    /// "CREDITS": shows the credits overlay, the focus on its BACK.
    void _show_credits();
    /// "BACK" on the credits (or Escape, or the gamepad's B): hides them, the focus back on
    /// CREDITS.
    void _hide_credits();
    /// Escape and the gamepad's B close the credits while they are shown.
    void _unhandled_input(engine::InputEvent& e) override;
    /// "EXIT": quits the game.
    void _on_exit_pressed();

private:
    void _build();
    void _build_completion_panel();
    void _build_stats_table(engine::Column& column);
    void _build_credits_overlay();

    bool _built = false;
};

}  // namespace skyrend
