#pragma once
// The main menu, scene `MainMenu`: the game's first screen and the one the battle, the map and
// the campaign complete screen return to. Over the backdrop with the waving flag, the gun
// barrel and the bobbing title, one bordered panel shows one column at a time: the main
// buttons, the options, the credits, the player-name dialog or the new-game confirmation.
//
// When it opens it asks the leaderboard service for its version policy, which may cover the
// screen with a blocking or a notice overlay, and sends the scores waiting in the offline queue.
//
//   tree.change_scene("MainMenu");                   // built when entered
//   auto* menu = tree.current_scene_as<MainMenu>();
//   menu->_on_options_pressed();                     // the screenshot tool drives it like this
//
// The screen is split over three files: main_menu.cpp (building, the columns, new game, map,
// exit), main_menu_options.cpp (options and credits), main_menu_version.cpp (the version
// policy check and its overlays; the rules themselves are in version_check.h).
//
// Contents: the screen's parts · the version check's state · operations: columns, new game,
// options and credits, version check and overlays
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/core/weak_ref.h"
#include "engine/net/http_client.h"
#include "engine/render/texture.h"
#include "engine/ui/button.h"
#include "engine/ui/containers.h"
#include "engine/ui/control.h"
#include "engine/ui/label.h"
#include "engine/ui/panel.h"
#include "engine/ui/rich_text.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_field.h"
#include "game/daily/daily_menu_card.h"
#include "game/systems/controls_screen.h"
#include "game/systems/how_to_play.h"
#include "game/ui/version_check.h"

namespace engine {
class HttpRequest;
}

namespace skyrend {

class TitleLetters;

/// What the blocking overlay's primary button does.
inline constexpr std::string_view VERSION_ACTION_DOWNLOAD = "download";
inline constexpr std::string_view VERSION_ACTION_RESET = "reset";

/// The main menu screen. Its root control builds everything when it enters the tree; every
/// pointer below is to a child it owns and lives as long as the screen.
class MainMenu : public engine::Control {
public:
    MainMenu();
    ~MainMenu() override;

    /// Builds the screen once and schedules the version check and the queue flush for the end of
    /// this frame.
    void _ready() override;
    /// Escape (or the gamepad's B) backs out: closes the update notice, or leaves options,
    /// credits, the name dialog or the confirmation for the main buttons, focusing the one that
    /// led there.
    void _unhandled_input(engine::InputEvent& event) override;

    // --- the screen's parts (owned by the screen) ----------------------------------------
    engine::Panel* main_panel = nullptr;           ///< the one backing panel, fitted to the shown column
    engine::Column* menu = nullptr;                ///< main buttons
    engine::Column* options_menu = nullptr;        ///< options
    engine::Column* credits_menu = nullptr;        ///< credits
    engine::Column* player_name_menu = nullptr;    ///< player-name dialog
    engine::Column* new_game_confirm_menu = nullptr;  ///< new-game confirmation
    engine::TextField* player_name_input = nullptr;   ///< the name typed for a new game (24 characters)
    TitleLetters* title = nullptr;                 ///< the bobbing title letters

    engine::Button* new_game_button = nullptr;
    engine::Button* map_button = nullptr;          ///< disabled without a campaign save
    engine::Button* daily_button = nullptr;        ///< today's daily challenge
    DailyMenuCard* daily_card = nullptr;           ///< the day's battle, best and streak, beside the buttons
    engine::Button* options_button = nullptr;
    engine::Button* credits_button = nullptr;
    engine::Button* how_to_play_button = nullptr;
    engine::Button* controls_button = nullptr;     ///< in the options: the CONTROLS screen
    HelpOverlay* help = nullptr;                   ///< made when first opened
    ControlsScreen* controls_screen = nullptr;     ///< made when first opened
    engine::Button* new_game_cancel_button = nullptr;  ///< the confirmation's "CANCEL" (focused first)
    engine::CheckBox* fullscreen_check_box = nullptr;
    engine::CheckBox* touch_controls_check_box = nullptr;
    engine::CheckBox* hints_check_box = nullptr;   ///< the battle's first-time hints
    engine::Button* screen_shake_button = nullptr; ///< "SCREEN SHAKE: FULL", then HALF, then OFF
    engine::CheckBox* reduced_flashing_check_box = nullptr;
    engine::Button* difficulty_button = nullptr;   ///< "DIFFICULTY: NORMAL", then RELAXED
    engine::Slider* music_slider = nullptr;        ///< 0 to 100 in steps of 5
    engine::Label* music_label = nullptr;          ///< "MUSIC %d%%"
    engine::Slider* sfx_slider = nullptr;          ///< 0 to 100 in steps of 5
    engine::Label* sfx_label = nullptr;            ///< "SFX %d%%"
    engine::RichText* credits_text = nullptr;      ///< three paragraphs with links

    // --- the version check's state --------------------------------------------------------
    /// While true, "NEW GAME", the name dialog's confirmation and "MAP" do nothing; stays true
    /// while the screen lives.
    bool version_blocking_active = false;
    /// The check in flight; null before it starts and once it has answered.
    engine::WeakRef<engine::HttpRequest> version_policy_request;
    /// Whole-request limit of the check, seconds (tests shorten it).
    double version_policy_timeout_seconds = VERSION_POLICY_TIMEOUT_SECONDS;
    std::string version_blocking_download_url;     ///< opened by the blocking overlay's "DOWNLOAD"
    std::string version_blocking_action{VERSION_ACTION_DOWNLOAD};  ///< "download" or "reset"
    int version_reset_campaign_data_version = 0;   ///< recorded after a reset; 0: the build's
    std::string version_notice_download_url;       ///< opened by the notice's "DOWNLOAD"

    engine::Control* version_blocking_overlay = nullptr;   ///< draw layer 300, hidden at start
    engine::Label* version_blocking_title_label = nullptr;
    engine::Label* version_blocking_message_label = nullptr;
    engine::Button* version_blocking_download_button = nullptr;  ///< "DOWNLOAD" or "RESET"
    engine::Control* version_notice_overlay = nullptr;     ///< draw layer 250, hidden at start
    engine::Label* version_notice_title_label = nullptr;
    engine::Label* version_notice_message_label = nullptr;
    engine::Button* version_notice_download_button = nullptr;

    /// Opens an address with the system's default handler (`engine::open_address`); tests
    /// replace it. Called only with non-blank addresses.
    std::function<bool(std::string_view)> open_address;

    // --- columns --------------------------------------------------------------------------
    /// Refits the panel to `column`, hides the other four columns and shows it, its first
    /// sensible control focused.
    void _show_column(engine::Column& column);
    /// The main button focused when the screen opens: "MAP" with a campaign to go back to,
    /// "NEW GAME" without.
    engine::Button* _first_main_button() const;
    /// "BACK" and "CANCEL": back to the main buttons.
    void _show_main_buttons();
    /// The main buttons show and nothing covers them (no help page, no version overlay).
    bool _main_buttons_at_rest() const;
    /// "NEW GAME": the confirmation when a save exists, else the name dialog; ignored while blocked.
    void _on_new_game_pressed();
    /// "MAP": loads the campaign and opens the map; ignored while blocked.
    void _on_map_pressed();
    /// "DAILY": today's daily challenge battle; ignored while blocked.
    void _on_daily_pressed();
    void _on_options_pressed();
    void _on_credits_pressed();
    /// "HOW TO PLAY": the page over the menu; the focus comes back when it closes.
    void _open_help(HelpPage page);
    /// "CONTROLS" in the options: the screen over the menu; the focus comes back to the button.
    void _open_controls();
    /// "SCREEN SHAKE: " and the setting's name.
    static std::string _screen_shake_text();
    static std::string _difficulty_text();
    /// "EXIT": quits the game.
    void _on_exit_pressed();

    // --- new game -------------------------------------------------------------------------
    /// Refits the panel, empties the name field, shows the dialog and focuses the field.
    void _show_player_name_dialog();
    /// "OK" or Enter in the name dialog: deletes the local scores, starts a campaign for the
    /// typed name (trimmed, at most 24 characters, "PLAYER" when empty) and opens the map.
    /// Ignored while blocked.
    void _start_new_game();

    // --- options and credits --------------------------------------------------------------
    /// Opens a credits link with the system's default handler.
    void _on_credits_link_clicked(const std::string& url);
    /// The options' check box picture, 28 × 28: a gold frame 4 pixels wide around a dark inside,
    /// with a gold cross when `checked`.
    static engine::TextureRef _make_check_box_icon(bool checked);

    // --- version check and overlays -------------------------------------------------------
    /// Asks the service for its policy; nothing without an address (the leaderboard switch plays no part).
    void _check_version_policy();
    /// Acts on a parsed answer: blocks, announces a newer build or records the service's version.
    void _apply_version_policy(const VersionPolicy& policy);
    /// Blocks the game: hides the columns and shows the overlay with its primary button focused
    /// (disabled for "download" without an address).
    void _show_version_blocking_overlay(const std::string& title, const std::string& message,
                                        const std::string& download_url,
                                        std::string_view action = VERSION_ACTION_DOWNLOAD,
                                        const std::string& primary_text = "DOWNLOAD");
    /// Shows the notice of a newer build; nothing while blocked.
    void _show_version_notice_overlay(const std::string& title, const std::string& message,
                                      const std::string& download_url);
    /// "CONTINUE" on the notice.
    void _hide_version_notice_overlay();
    /// The blocking overlay's primary button: resets the campaign, or opens the download page.
    void _on_version_download_pressed();
    /// After "RESET": deletes the local scores, starts a campaign under the same name, records
    /// the service's campaign data version and opens the map.
    void _reset_campaign_data_from_policy();

private:
    void _build();
    void _build_main_buttons();
    void _build_options_menu();
    void _build_credits_menu();
    void _build_player_name_menu();
    void _build_new_game_confirm_menu();
    void _build_version_overlays();
    engine::Column& _add_column(const char* name, double width, double separation);
    engine::Label& _add_column_title(engine::Column& column, const std::string& text, double height = 34.0);
    engine::CheckBox& _add_option_toggle(engine::Column& column, const std::string& text, bool initial,
                                         std::function<void(bool)> on_change);
    engine::Slider& _add_volume_slider(engine::Column& column, const std::string& name, double initial,
                                       engine::Label*& label_out, std::function<void(double)> on_change);
    void _add_controls_hint_panel(engine::Column& column);
    /// The name dialog's AIM and FIRE rows, from the keys bound now.
    void _refresh_controls_hints();
    void _on_first_frame_end();
    void _flush_pending_scores();
    void _on_version_policy_completed(engine::HttpResultKind kind, int status, const std::string& body);
    void _on_version_notice_download_pressed();
    void _open_address_if_set(const std::string& url);
    /// Grows a version overlay's panel (centred) to hold its message, however many lines.
    void _fit_version_overlay(engine::Control& overlay);
    /// True while a visible text field has the keyboard focus (a name is being typed).
    bool _text_field_focused() const;

    bool _built = false;
    engine::WeakRef<engine::Button> _help_opened_from;
    /// This build and device as the check described them when it was sent.
    std::optional<VersionPolicyContext> _policy_context;
};

}  // namespace skyrend
