#pragma once
// The title screens' decorations: the animated title letters, the waving flag, the gun barrel,
// the version label, and the fitting of a backing panel around a column of controls. The main
// menu and the campaign complete screen use them, each with its own layers and habits:
//
//   aspect                main menu                          campaign complete
//   title letters         layer 0, sine glow, first at 12 s   layer 20, linear glow, first at 10 s
//   flag / barrel         MainMenuFlag 2 / MainMenuBarrel      CampaignCompleteFlag 30 /
//                         [ui] main_menu_barrel_z_index        CampaignCompleteBarrel 31
//   load warnings         yes                                  none
//   version label shadow  (2, 2)                               (3, 3)
//   panel bottom edge     PANEL_PADDING                        8
//
//   auto& title = _build_title(menu_root, "Korvania: Skyrend", 44.0, UiScreen::main_menu);
//   _add_main_menu_flag(menu_root, UiScreen::main_menu);
//   _add_main_menu_barrel(menu_root, UiScreen::main_menu);
//   _add_version_label(menu_root, UiScreen::main_menu);
//   _fit_panel_to(buttons_column, main_panel);
//
// Contents: title letters · flag · barrel · version label · panel fitting
#include <string>
#include <vector>

#include "engine/core/node.h"
#include "engine/core/weak_ref.h"
#include "engine/render/animated_sprite.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "game/systems/ui_style.h"

namespace skyrend {

// ---------------------------------------------------------------------------------------------
// Title letters
// ---------------------------------------------------------------------------------------------

/// The game's title as the title screens show it.
inline constexpr const char* GAME_TITLE = "Korvania: Skyrend";
/// Base line of the title letters, pixels from the top.
inline constexpr double TITLE_BASE_Y = 30.0;
/// Seconds between one letter's glow and the next one's.
inline constexpr double TITLE_GLOW_LETTER_STEP = 0.04;
/// How far a glow brightens a letter (red, green, blue, alpha factors).
inline constexpr engine::Color TITLE_GLOW_TINT{2.2, 2.2, 1.8, 1.0};
/// Seconds of a glow's rise and of its fall.
inline constexpr double TITLE_GLOW_UP_SECONDS = 0.12;
inline constexpr double TITLE_GLOW_DOWN_SECONDS = 0.3;

/// The full-screen row of title letters, `TitleLetters`: one label per character that bobs in a
/// wave from left to right, with a glow sweeping over the letters every so often. It lets the
/// pointer through.
class TitleLetters : public engine::Control {
public:
    explicit TitleLetters(UiScreen screen);

    /// Replaces the letters with one label per character of `text` at base line `base_y`, the row
    /// centred on x = 640 (each character as wide as the font's advance, or 48 without a font).
    void build(const std::string& text, double base_y);
    /// Starts one glow sweep: letter i (spaces skipped, keeping their index) flashes after
    /// i × 0.04 s.
    void _play_title_glow();

    /// The letters from left to right; each lives as long as this node.
    const std::vector<engine::WeakRef<engine::Label>>& letters() const { return letters_; }
    /// Seconds the title has been animating.
    double title_clock() const { return title_clock_; }
    /// Seconds until the next glow sweep.
    double glow_countdown() const { return glow_countdown_; }
    void set_glow_countdown(double seconds) { glow_countdown_ = seconds; }
    /// Base line of the row, pixels.
    double base_y() const { return base_y_; }

    /// Bobs the letters and counts down to the next sweep.
    void _process(double dt) override;

private:
    UiScreen screen_;
    std::vector<engine::WeakRef<engine::Label>> letters_;
    double base_y_ = TITLE_BASE_Y;
    double title_clock_ = 0.0;
    double glow_countdown_ = 0.0;
};

/// Adds `TitleLetters` to `parent` with the letters of `text` at `base_y`, set up for `screen`
/// (its draw layer, glow easing and first glow). Owned by `parent`.
TitleLetters& _build_title(engine::Node& parent, const std::string& text, double base_y, UiScreen screen);

// ---------------------------------------------------------------------------------------------
// Flag and barrel
// ---------------------------------------------------------------------------------------------

/// A sheet's frames side by side: `columns` (at least 1) frames of the sheet's width / columns
/// whole pixels (a remainder at the right is dropped) and its full height, each a copy of its
/// part of the sheet. Empty for a null sheet.
std::vector<engine::TextureRef> cut_sheet_columns(const engine::TextureRef& sheet, int columns);

/// Adds the waving flag from `[ui] main_menu_flag_*`, playing its looping "wave" animation at
/// once; null (and on the main menu a warning) when there is no sheet. Owned by `parent`.
engine::AnimatedSprite* _add_main_menu_flag(engine::Node& parent, UiScreen screen);

/// Adds the gun barrel picture from `[ui] main_menu_barrel_*`; null (and on the main menu a
/// warning) when there is none. Owned by `parent`.
engine::Sprite* _add_main_menu_barrel(engine::Node& parent, UiScreen screen);

// ---------------------------------------------------------------------------------------------
// Version label and panel fitting
// ---------------------------------------------------------------------------------------------

/// Adds `VersionLabel`, "Ver. %s" with `[game] game_version`, in the bottom-right corner (from
/// 180 to 18 pixels left of the right edge, 34 to 10 above the bottom), right- and bottom-aligned,
/// UI font at 16, gold at alpha 0.82 with an ink shadow. Owned by `parent`.
engine::Label& _add_version_label(engine::Node& parent, UiScreen screen);

/// Centres `content` (a column anchored at the screen centre) at its combined minimum size and
/// places `panel` around it, PANEL_PADDING beyond it on the left, top and right and
/// `bottom_padding` below.
void _fit_panel_to(engine::Control& content, engine::Control& panel, double bottom_padding = UiStyle::PANEL_PADDING);

}  // namespace skyrend
